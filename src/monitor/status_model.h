#pragma once

#include "link/message_grammar.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class GatewayModel;
class ReplyDispatcher;

// A status lamp. NoInfo is the start state (drawn like yellow).
enum class LedState { NoInfo, Red, Yellow, Green };

// The background of a port cell; the monitor maps each to a colour of its settings.
enum class PortShade { NotActive, Active, Connected, Problem, Alerting };

// The antenna picture of a port cell.
enum class Antenna { None, Level0, Level1, Level2, Level3, Level4, Unregistered };

// The image key of an antenna picture ("IMG25" + level, "IMG24"); empty for None.
QString antennaImageKey(Antenna antenna);

// The live state of one port, as its cell in the monitor shows it.
struct PortStatus {
    bool enabled = false;
    int bchNumber = 0;
    QString bchText = QStringLiteral("B-Ch #");
    bool bchRed = false;
    LedState netLed = LedState::NoInfo;
    QString netTip = QStringLiteral("Network status: no info");
    LedState simLed = LedState::NoInfo;
    QString simTip = QStringLiteral("Sim status: no info");
    PortShade shade = PortShade::NotActive;
    QString simLabel;
    QString message;
    QString number;
    QString countText = QStringLiteral("Count:");
    QString networkId;
    bool networkIdBold = false;
    bool registering = false;
    QString signalText;
    Antenna antenna = Antenna::None;
    bool connectedIcon = false;
    QString roaming; // "", "Hm" home network, "Rm" roaming
    QString bcchText = QStringLiteral("BCCH:");
    bool isCdma = false;
    bool absenceLatch = false; // "SIM ABSENCE" already shown

    bool operator==(const PortStatus&) const = default;
};

struct BChannelStatus {
    // Fixed background colours (blue * 65536 + green * 256 + red).
    static constexpr int kShadeEnabled = 13434823;  // 199, 255, 204
    static constexpr int kShadeDisabled = 13022150; // 198, 179, 198
    static constexpr int kShadeIdle = 16760748;     // 172, 191, 255

    bool enabled = false;
    int shade = kShadeDisabled;
    QString cause;

    bool operator==(const BChannelStatus&) const = default;
};

struct SystemStatus {
    LedState comLed = LedState::NoInfo;
    LedState lanLed = LedState::NoInfo;
    LedState isdnLed = LedState::NoInfo;
    bool comRowShown = true;
    bool lanRowShown = true;
    QString allocationText;
    QString slaveVersion;

    bool operator==(const SystemStatus&) const = default;
};

// The live status of both ports, both B-channels and the gateway's links,
// folded from the monitor reply, the port status reply, the indications and
// the port, B-channel, system and allocation answers. Every entry point
// applies its record and then signals each part that changed.
//
// A record that cannot be applied (an address outside the gateway, a code
// whose text is unknown) throws LineAnalysisError at the failing step; what
// the record changed before that step stays, and is signalled.
class StatusModel : public QObject {
    Q_OBJECT
public:
    static constexpr int kPorts = 2;
    static constexpr int kBChannels = 2;
    static constexpr int kSimsPerPort = 4;
    // Network code 20 has no entry in the status text table; this is what it shows.
    static constexpr QStringView kNoNetworkText = u"NO NETWORK";

    explicit StatusModel(GatewayModel& gateway, QObject* parent = nullptr);

    // Registers "A_MON", "A_STS", "I_ALR" and the real-time listeners "ALR",
    // "SYS", "PRT", "BCH", "SEL". An alarm that carries a write acknowledgement
    // is handed to onWriteAcknowledged. onStatusAnswer runs for every "A_STS"
    // after the port status was applied (also when the answer could not be
    // applied in full: the answer still came).
    void registerCodes(ReplyDispatcher& dispatcher, std::function<void(bool isOK)> onWriteAcknowledged,
                       std::function<void()> onStatusAnswer);

    // Applies one record: "ALR" an alarm record [slave, module, SIM, code, p1,
    // p2, p3], "SYS" the fields of a system answer, "PRT" a port record, "BCH"
    // a B-channel record. Any other key changes nothing.
    void UpdateSimStatus(const QString& sKey, const Fields& arrData);
    // Decodes one port status answer into its series of alarm records.
    void updateSTS(const Fields& arrData);
    // Marks the ports whose module type in the gateway model is "CDM".
    void UpdateCDMA();
    // Clears the cell of one port (lamps, texts, shade); ports outside 1..2 are ignored.
    void ResetPortStatus(int port);

    // The B-channel number shown for a port: the numeric value of the last two
    // characters of its bchText, 0 on any failure.
    int getDynamicBCH(int Index) const;
    // The signal text of a port; empty for a port outside 1..2.
    QString getRSSI(int Index) const;

    // Ports 1, 2 and B-channels 1, 2; other numbers throw std::out_of_range.
    const PortStatus& port(int port) const;
    const BChannelStatus& bChannel(int n) const;
    const SystemStatus& system() const { return m_state.system; }

    // Back to the start values (also when the gateway model is reset).
    void reset();

signals:
    void portChanged(int port);
    void bChannelChanged(int n);
    void systemChanged();

private:
    struct State {
        std::array<PortStatus, kPorts> ports;
        std::array<BChannelStatus, kBChannels> bChannels;
        SystemStatus system;
    };

    // Runs a change and signals every part that differs afterwards, also when
    // the change stopped half-way with an exception (which then goes on).
    template <class Change> void changing(Change&& change);
    void announce(const State& before);

    void onAlarm(const Fields& arrData, ReplyDispatcher& dispatcher);
    void onMonitor(const Message& message);
    void applyAlarm(const Fields& rec);
    void applySystemAlarm(const Fields& rec);
    void applyPortAlarm(int port, int sim, const Fields& rec);
    void applyCodeEffect(PortStatus& s, long long v, const QString& code, const Fields& rec);
    void applySignal(PortStatus& s, const QString& p1);
    void applySystem(const Fields& arrData);
    void applyPort(const Fields& arrData);
    void applyBChannel(const Fields& arrData);
    void applyAllocation(const Fields& arrData);

    PortStatus& portAt(int port);
    BChannelStatus& bChannelAt(int n);
    static void clearCell(PortStatus& s);

    GatewayModel& m_gateway;
    std::function<void(bool)> m_onWriteAcknowledged;
    State m_state;
};
