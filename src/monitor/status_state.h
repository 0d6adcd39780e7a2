#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <bitset>
#include <initializer_list>
#include <type_traits>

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

// The record rules write the status through this editor. The first write of a field that
// differs keeps the field's earlier value; at the end of a record the model signals exactly
// the parts where a kept value differs from the field's value now. So a record costs what it
// touches, and a field set and then set back (a cleared cell written again) is no change.
class StatusEdit {
public:
    enum Part { Port1, Port2, BChannel1, BChannel2, System, kParts };
    using Parts = std::bitset<kParts>;

    explicit StatusEdit(StatusState& state) : m_state(state) {}
    StatusEdit(const StatusEdit&) = delete;
    StatusEdit& operator=(const StatusEdit&) = delete;

    StatusState& state() { return m_state; }
    PortStatus& portAt(int port) { return m_state.portAt(port); }
    BChannelStatus& bChannelAt(int n) { return m_state.bChannelAt(n); }
    SystemStatus& system() { return m_state.system; }

    // Records nest: only the outermost one's end reports the changed parts.
    void begin() { ++m_depth; }
    // Ends a record; returns the parts that differ from before it (none while still nested).
    Parts end();

    template <class T, class V> void put(T& field, V&& value) {
        static_assert(!std::is_same_v<T, QString>, "texts are written with putText");
        if (field == value)
            return;
        remember(field);
        field = std::forward<V>(value);
    }
    void putText(QString& field, const QString& value);
    void putText(QString& field, QStringView value);
    // Writes the concatenation of pieces, building it only when it differs from the field.
    void putJoined(QString& field, std::initializer_list<QStringView> pieces);
    void clearText(QString& field) { putText(field, QStringView()); }

private:
    // A field's value before the record: a text, or any other field as a number.
    struct Before {
        const void* field = nullptr;
        QString text;
        long long number = 0;
        bool (*differs)(const Before&) = nullptr;
    };
    // Every field of the state at most once.
    static constexpr int kFieldCapacity = 64;

    template <class T> void remember(const T& field) {
        for (int i = 0; i < m_kept; ++i) {
            if (m_before[std::size_t(i)].field == &field)
                return;
        }
        Before& before = m_before[std::size_t(m_kept++)];
        before.field = &field;
        if constexpr (std::is_same_v<T, QString>) {
            before.text = field;
            before.differs = [](const Before& b) { return *static_cast<const QString*>(b.field) != b.text; };
        } else {
            before.number = static_cast<long long>(field);
            before.differs = [](const Before& b) {
                return static_cast<long long>(*static_cast<const T*>(b.field)) != b.number;
            };
        }
    }
    Part partOf(const void* field) const;

    StatusState& m_state;
    int m_depth = 0;
    int m_kept = 0;
    std::array<Before, kFieldCapacity> m_before;
};
