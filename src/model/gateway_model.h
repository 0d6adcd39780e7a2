#pragma once

#include <QObject>
#include <QString>
#include <array>

// One port (radio module) of the gateway. All values are texts, empty until reported.
struct PortRecord {
    QString noRegTimer; // no-registration timer, seconds, "0" = disabled
    QString makerFlag;  // "1" Siemens module, "0" WaveCom module
    QString moduleType; // "GSM", "CDM" or "ERR"
    QString cdmaNumber; // own number of a CDMA module
    QString restoreDay; // carried back unchanged in writes to WaveCom modules
    QString txVolume;   // slider positions
    QString rxVolume;
    QString minDigits;
    QString maxDigits;
    QString interDigitPause;
    QString sendComplete; // "0" OMIT, "1" HASH
    QString relaxTime;    // intercall timer in seconds, e.g. "0.5"
    QString audioBits;    // bit 0 comfort tone, bit 1 audio mode 2
};

// One SIM of a GSM port.
struct SimRecord {
    static constexpr int kIntervals = 5; // only 0..3 are used
    static constexpr int kDaySlots = 8;  // only 0..6 are used; slot d has mask bit 64 >> d

    QString predial;
    QString pin;
    QString callerId; // "0" By network, "1" CLIR Hide, "2" CLIR Show
    QString callMinutes;
    QString bcchLock;
    QString bcchTimer;
    QString rssiIndex;
    QString operatorId;
    QString networkStatus; // registration text from the live indications
    std::array<QString, kIntervals> fromTime;
    std::array<QString, kIntervals> toTime;
    std::array<std::array<QString, kDaySlots>, kIntervals> dayFlags;
};

// The console's in-memory image of the connected gateway: one slave board with
// two modules (ports) of four SIMs each, plus the tables the editors own.
// Addresses outside that shape are refused and change nothing.
class GatewayModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kSlaves = 1;
    static constexpr int kModules = 2;
    static constexpr int kSims = 4;
    static constexpr int kPrefixes = 8;
    static constexpr int kBChannels = 4;
    static constexpr int kIsdnTexts = 13;

    using QObject::QObject;

    static bool isPortAddress(int slave, int module) {
        return slave >= 1 && slave <= kSlaves && module >= 1 && module <= kModules;
    }
    static bool isSimAddress(int slave, int module, int sim) {
        return isPortAddress(slave, module) && sim >= 1 && sim <= kSims;
    }

    // Readers return nullptr for an address outside the gateway.
    const PortRecord* port(int slave, int module) const;
    const SimRecord* sim(int slave, int module, int sim) const;

    // Changes one record through a function, then tells the listeners. False
    // (and nothing changed) for an address outside the gateway.
    template <class Change> bool updatePort(int slave, int module, Change&& change) {
        if (!isPortAddress(slave, module))
            return false;
        change(m_ports[std::size_t(module - 1)]);
        emit portChanged(slave, module);
        return true;
    }
    template <class Change> bool updateSim(int slave, int module, int sim, Change&& change) {
        if (!isSimAddress(slave, module, sim))
            return false;
        change(m_sims[std::size_t(module - 1)][std::size_t(sim - 1)]);
        emit simChanged(slave, module, sim);
        return true;
    }

    QString moduleType(int slave, int module) const;
    void setModuleType(int slave, int module, const QString& type);
    // Module type of the port a node key names (character 4 slave, last character module).
    QString moduleTypeOfKey(const QString& sKey) const;

    // A port has been read when its maker flag is known; a SIM when its caller-ID mode is.
    bool isPortRead(int slave, int module) const;
    bool isSimRead(int slave, int module, int sim) const;

    std::array<QString, kPrefixes>& prefixes() { return m_prefixes; }
    std::array<std::array<QString, 3>, kModules>& portAllocation() { return m_portAllocation; }
    std::array<std::array<QString, 2>, kBChannels>& bChannels() { return m_bChannels; }
    std::array<QString, kIsdnTexts>& isdn() { return m_isdn; }

    QString esn() const { return m_esn; }
    void setEsn(const QString& esn) { m_esn = esn; }

    // Empties every member; the monitor and the number-modification grid clear with it.
    void ResetGatewayModel();

signals:
    void portChanged(int slave, int module);
    void simChanged(int slave, int module, int sim);
    void modelReset();

private:
    std::array<QString, kPrefixes> m_prefixes;
    std::array<std::array<QString, 3>, kModules> m_portAllocation;
    std::array<std::array<QString, 2>, kBChannels> m_bChannels;
    std::array<std::array<SimRecord, kSims>, kModules> m_sims;
    std::array<PortRecord, kModules> m_ports;
    std::array<QString, kIsdnTexts> m_isdn;
    QString m_esn;
};
