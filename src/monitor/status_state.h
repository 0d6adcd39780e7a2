#pragma once

#include <QString>
#include <array>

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

// Everything the status model folds its records into: both port cells, both
// B-channels and the gateway's links. The record rules change it in place.
struct StatusState {
    static constexpr int kPorts = 2;
    static constexpr int kBChannels = 2;
    static constexpr int kSimsPerPort = 4;

    std::array<PortStatus, kPorts> ports;
    std::array<BChannelStatus, kBChannels> bChannels;
    SystemStatus system;

    // Ports 1, 2 and B-channels 1, 2; other numbers throw LineAnalysisError.
    PortStatus& portAt(int port);
    BChannelStatus& bChannelAt(int n);
};
