#pragma once

#include "config_tables.h"
#include "monitor_side.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace gwsim {

// Everything is held as the texts the gateway puts on the wire, so answers are
// written back exactly as they were set or commanded.

// Module settings of one port, fields 1 to 12 of its A_MOD answer.
struct PortSettings {
    QString moduleKind;      // "1" CDMA, "2" Siemens GSM, anything else WaveCom GSM
    QString cdmaNumber;      // own number of a CDMA module
    QString reserved3 = "0"; // unused by the console, reported as is
    QString noRegTimer;      // seconds, "0" = disabled
    QString txCode;          // transmit volume code
    QString rxCode;          // receive volume code
    QString minDigits;
    QString maxDigits;
    QString interDigitPause;
    QString sendComplete; // "0" OMIT, "1" HASH
    QString relaxUnits;   // intercall timer in 20 ms units
    QString audioBits;    // bit 0 comfort tone, bit 1 audio mode 2
};

// Settings of one SIM, fields 1 to 19 of its A_SIM answer.
struct SimSettings {
    QString predial;
    QString pin;
    QString reserved3 = "0";
    QString callerId; // 0 by network, 1 CLIR hide, 2 CLIR show
    QString callMinutes;
    QString reserved6 = "0";
    QString bcchLock;
    QString rssiIndex;
    QString bcchTimer;
    QString operatorId;
    std::array<QString, 4> timeFields; // start minutes, start hours, end minutes, end hours
    std::array<QString, 4> dayMasks;   // 1 Sunday, 2 Monday ... 64 Saturday
    QString reserved19 = "0";
};

// Live state of one port, the fields of its A_STS answer.
struct PortStatus {
    QString networkCode;                // 20 to 24, or 50 when roaming
    std::array<QString, 4> simStates;   // status code per SIM, "40" = in use
    std::array<QString, 4> simCounters; // per-SIM counter text
    QString bcchMode;                   // "0" fixed BCCH, other automatic
    QString signal;                     // raw signal value, dB = value - 111
    QString networkId;                  // operator code
    QString callBits;                   // 4 connecting, 8 connected
    QString bcchNumber;
};

struct GatewayPort {
    bool present = true;
    bool enabled = true;
    QString bchNumber; // B-channel linked to the port
    PortSettings settings;
    std::array<SimSettings, 4> sims;
    PortStatus status;
};

struct GatewayState {
    static constexpr int kPorts = 2;
    static constexpr int kSims = 4;
    static constexpr int kBChannels = 2;

    QString esn;
    QString version;
    QString slaveVersion;
    QDateTime clock; // the gateway's wall-clock time, held as UTC so it never jumps at a DST change
    std::array<GatewayPort, kPorts> ports;
    std::array<bool, kBChannels> bchEnabled{true, true};
    QString comLink, lanLink, isdnLine; // "0" down, "1" standby, "2" up
    QString ismVersion;
    QStringList isdn;    // network access ... numbering plan, the ten C_ISD fields
    MonitorSide monitor; // statistics, cells, resets and DTMF
    ConfigTables config = ConfigTables::sample(); // allocation, prefixes, number modification, DELA

    // A plausible gateway: a Siemens port, a WaveCom port, every SIM state in use.
    static GatewayState sample();

    // Port of a wire address (slave digit 1, module digit 1 or 2), or nullptr.
    GatewayPort* port(int slave, int module);
    static QString portKey(int index) { return QStringLiteral("1%1").arg(index + 1); }

    // Follows an I_ALR indication (its field text) into the live state, so later
    // status answers agree with what was indicated.
    void applyIndication(const QString& fieldText);
};

} // namespace gwsim
