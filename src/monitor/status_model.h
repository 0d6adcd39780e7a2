#pragma once

#include "link/message_grammar.h"
#include "monitor/status_fields.h"
#include "monitor/status_state.h"

#include <QObject>
#include <QString>
#include <array>
#include <functional>

class GatewayModel;
class ReplyDispatcher;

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
    static constexpr int kPorts = StatusState::kPorts;
    static constexpr int kBChannels = StatusState::kBChannels;
    static constexpr int kSimsPerPort = StatusState::kSimsPerPort;
    // Network code 20 has no entry in the status text table; this is what it shows.
    static constexpr QStringView kNoNetworkText = statusfields::kNoNetworkText;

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
    using State = StatusState;

    // Runs a change through the editor and signals every part whose values
    // differ afterwards, also when the change stopped half-way with an
    // exception (which then goes on).
    template <class Change> void changing(Change&& change);
    void announce(StatusEdit::Parts changed);

    void onAlarm(const Message& message, ReplyDispatcher& dispatcher);
    void onMonitor(const Message& message);
    void applyAlarm(StatusEdit& edit, const statusfields::AlarmRecord& rec);
    void applyStatusAnswer(const FieldViews& arrData);

    GatewayModel& m_gateway;
    std::function<void(bool)> m_onWriteAcknowledged;
    State m_state;
    StatusEdit m_edit{m_state};
};
