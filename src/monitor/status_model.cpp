/*
 * Keeps the monitor's state of ports, B-channels and the system from the gateway's answers and
 * real-time records, and signals which parts changed. registerCodes hooks the A_MON, A_STS and
 * I_ALR answers and the ALR, SYS, PRT, BCH and SEL real-time keys to handlers; I_ALR alarms are
 * handed back to the dispatcher as ALR records. Every change runs inside changing, which opens the
 * StatusEdit, lets a rule apply the record, then emits portChanged, bChannelChanged or
 * systemChanged for the parts the edit marked, also when the rule throws. A gateway model reset
 * puts the state back to its defaults and announces only the parts that differed.
 */
#include "status_model.h"

#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "monitor/port_status_rules.h"
#include "monitor/status_fields.h"
#include "monitor/system_status_rules.h"

using statusfields::AlarmRecord;
using statusfields::numberOf;

namespace {

// An address digit as text; the texts are made once.
const QString& digitText(int digit) {
    // The digit must be 0..9: the array is indexed without a check.
    static const auto digits = [] {
        std::array<QString, 10> texts;
        for (int d = 0; d < 10; ++d)
            texts[std::size_t(d)] = QString::number(d);
        return texts;
    }();
    return digits[std::size_t(digit)];
}

AlarmRecord alarmRecordOf(const FieldViews& rec) {
    // Fields 0..2 become numbers; fields 3..6 stay views into rec, which must outlive the record.
    return {numberOf(rec[0]), numberOf(rec[1]), numberOf(rec[2]), rec[3], rec[4], rec[5], rec[6]};
}

} // namespace

StatusModel::StatusModel(GatewayModel& gateway, QObject* parent) : QObject(parent), m_gateway(gateway) {
    connect(&m_gateway, &GatewayModel::modelReset, this, &StatusModel::reset);
}

void StatusModel::registerCodes(ReplyDispatcher& dispatcher,
                                std::function<void(bool isOK)> onWriteAcknowledged,
                                std::function<void()> onStatusAnswer) {
    m_onWriteAcknowledged = std::move(onWriteAcknowledged);
    dispatcher.registerCode(u"A_MON", [this](const Message& message) { onMonitor(message); });
    dispatcher.registerCode(u"A_STS",
                            [this, onStatusAnswer = std::move(onStatusAnswer)](const Message& message) {
                                // The answer came even when it could not be applied in full.
                                try {
                                    // onStatusAnswer runs on both paths; a failure still reaches
                                    // the dispatcher after it.
                                    applyStatusAnswer(message.fieldViews());
                                } catch (...) {
                                    if (onStatusAnswer)
                                        onStatusAnswer();
                                    throw;
                                }
                                if (onStatusAnswer)
                                    onStatusAnswer();
                            });
    dispatcher.registerCode(u"I_ALR",
                            [this, &dispatcher](const Message& message) { onAlarm(message, dispatcher); });
    // Each listener carries its own key, so one UpdateSimStatus serves all four.
    for (const char* key : {"ALR", "SYS", "PRT", "BCH"}) {
        const QString sKey = QString::fromLatin1(key);
        dispatcher.addRealTimeListener(sKey,
                                       [this, sKey](const Fields& fields) { UpdateSimStatus(sKey, fields); });
    }
    dispatcher.addRealTimeListener(QStringLiteral("SEL"), [this](const Fields& fields) {
        changing([&](StatusEdit& edit) { systemstatus::applyAllocation(edit, viewsOf(fields)); });
    });
}

template <class Change> void StatusModel::changing(Change&& change) {
    // end() reports the parts touched; they are announced even when the change throws, so what was
    // already written is signalled before the error is passed on.
    m_edit.begin();
    try {
        change(m_edit);
    } catch (...) {
        announce(m_edit.end());
        throw;
    }
    announce(m_edit.end());
}

void StatusModel::announce(StatusEdit::Parts changed) {
    // Bit Port1 + i stands for port i + 1; signals carry 1-based numbers.
    for (int i = 0; i < kPorts; ++i) {
        if (changed.test(std::size_t(StatusEdit::Port1 + i)))
            emit portChanged(i + 1);
    }
    for (int i = 0; i < kBChannels; ++i) {
        if (changed.test(std::size_t(StatusEdit::BChannel1 + i)))
            emit bChannelChanged(i + 1);
    }
    if (changed.test(StatusEdit::System))
        emit systemChanged();
}

void StatusModel::UpdateSimStatus(const QString& sKey, const Fields& arrData) {
    const FieldViews views = viewsOf(arrData);
    // Any other key is ignored.
    if (sKey == u"ALR")
        changing([&](StatusEdit& edit) { applyAlarm(edit, alarmRecordOf(views)); });
    else if (sKey == u"SYS")
        changing([&](StatusEdit& edit) { systemstatus::applySystemRecord(edit, views); });
    else if (sKey == u"PRT")
        changing([&](StatusEdit& edit) { portstatus::applyPortRecord(edit, views); });
    else if (sKey == u"BCH")
        changing([&](StatusEdit& edit) { systemstatus::applyBChannelRecord(edit, views); });
}

void StatusModel::onAlarm(const Message& message, ReplyDispatcher& dispatcher) {
    // Write acknowledgements concern the write, whatever address they carry.
    const FieldViews& views = message.fieldViews();
    const QStringView code = views[1];
    if (code == u"OK" || code == u"ERROR") {
        if (m_onWriteAcknowledged)
            m_onWriteAcknowledged(code == u"OK");
        return;
    }
    const Fields& fields = message.fields();
    // An address of all zeros is a system alarm; any other must be a port of the gateway with a
    // SIM up to kSimsPerPort, or the line is rejected.
    const Indexes address = getIndexs(views[0]);
    const int slave = address[0];
    const int module = address[1];
    const int sim = address[2];
    const bool systemRecord = slave == 0 && module == 0 && sim == 0;
    if (!systemRecord && (!GatewayModel::isPortAddress(slave, module) || sim > kSimsPerPort))
        throw LineAnalysisError("alarm address outside the gateway");

    // Rebuilt as [slave, module, SIM, code, p1, p2, p3], fields 1..4 going to positions 3..6, and
    // handed to the dispatcher under ALR, the key this model listens on.
    Fields record;
    record[0] = digitText(slave);
    record[1] = digitText(module);
    record[2] = digitText(sim);
    for (std::size_t i = 1; i <= 4; ++i)
        record[i + 2] = fields[i];
    dispatcher.RealTimeUpdate(QStringLiteral("ALR"), record);

    // Alarms without a SIM change no SIM record.
    if (sim == 0)
        return;
    QString networkStatus;
    // Codes 21 to 24 set the SIM's network status, 21 from its first parameter, the others a fixed
    // word; any other code stops here.
    switch (leadingNumber(code)) {
    case 21:
        networkStatus = fields[2];
        break;
    case 22:
        networkStatus = QStringLiteral("REGISTERATION");
        break;
    case 23:
        networkStatus = QStringLiteral("REGISTERED");
        break;
    case 24:
        networkStatus = QStringLiteral("UNREGISTERED");
        break;
    default:
        return;
    }
    m_gateway.updateSim(slave, module, sim,
                        [&](SimRecord& simRecord) { simRecord.networkStatus = networkStatus; });
}

void StatusModel::onMonitor(const Message& message) {
    // One character per port, then one per B-channel; a missing one reads as empty.
    const QStringView states = message.fieldText();
    // Each port and channel is its own changing call, so a throw in one stops the rest while those
    // before are already announced.
    auto state = [&](qsizetype i) { return i < states.size() ? states.sliced(i, 1) : QStringView(); };
    for (int port = 1; port <= kPorts; ++port)
        changing([&](StatusEdit& edit) { portstatus::applyPortState(edit, port, state(port - 1), {}); });
    for (int n = 1; n <= kBChannels; ++n)
        changing([&](StatusEdit& edit) { systemstatus::applyBChannelState(edit, n, state(kPorts + n - 1)); });
}

void StatusModel::applyAlarm(StatusEdit& edit, const AlarmRecord& rec) {
    if (rec.isSystem()) {
        systemstatus::applyAlarm(edit, rec);
        return;
    }
    // Only port alarms reach here; portOfAddress rejects a slave and module outside the gateway.
    if (rec.sim < 0 || rec.sim > kSimsPerPort)
        throw LineAnalysisError("alarm address outside the gateway");
    portstatus::applyAlarm(edit, statusfields::portOfAddress(rec.slave, rec.module), rec.sim, rec);
}

void StatusModel::updateSTS(const Fields& arrData) {
    applyStatusAnswer(viewsOf(arrData));
}

void StatusModel::applyStatusAnswer(const FieldViews& arrData) {
    // portOfAddress is called only to throw on an address outside the gateway; its result is
    // unused.
    const Indexes address = getIndexs(arrData[0]);
    const int slave = address[0];
    const int module = address[1];
    statusfields::portOfAddress(slave, module);

    // The SIM in use is the first whose status is "40"; fields 2k and 2k+1 of SIM k.
    int sim = 0;
    // If field 4 is "40" and field 2 is not, SIM 2 is in use and field 5 is its counter; with no
    // "40", sim stays 0 and the counter is empty.
    for (int k = 1; k <= kSimsPerPort; ++k) {
        if (arrData[std::size_t(2 * k)] == u"40") {
            sim = k;
            break;
        }
    }
    const QStringView counter = sim == 0 ? QStringView() : arrData[std::size_t(2 * sim + 1)];

    // All records share one record: a parameter stays until a later record overwrites it.
    AlarmRecord record{slave, module, sim, {}, {}, {}, {}};
    auto apply = [&](QStringView code) {
        record.code = code;
        // A record that cannot be applied in full does not keep the others from being applied.
        try {
            changing([&](StatusEdit& edit) { applyAlarm(edit, record); });
        } catch (const LineAnalysisError&) {
        }
    };

    // The answer is replayed as alarm codes in a fixed order: the network code from field 1, then
    // 25 with field 11, then 15 with fields 14 and 10; without a SIM in use only these three.
    apply(arrData[1]);
    record.p1 = arrData[11];
    apply(u"25");
    record.p1 = arrData[14];
    record.p2 = arrData[10];
    apply(u"15");
    if (sim == 0)
        return;
    record.p1 = counter;
    apply(u"104");
    const long long network = leadingNumber(arrData[1]);
    // Network codes 21, 23 and 50 also replay code 21 with field 12, p2 still holding field 10.
    if (network == 21 || network == 23 || network == 50) {
        record.p1 = arrData[12];
        apply(u"21");
    }
    apply(u"40");
    const long long callState = leadingNumber(arrData[13]);
    // Field 13 is read as bits: bit value 4 replays code 3; otherwise bit value 8 replays the
    // counter as 104 and then 4. With both set only 3 is applied.
    if (callState & 4) {
        apply(u"3");
    } else if (callState & 8) {
        record.p1 = counter;
        apply(u"104");
        apply(u"4");
    }
}

void StatusModel::UpdateCDMA() {
    changing([&](StatusEdit& edit) {
        for (int port = 1; port <= kPorts; ++port) {
            // Only ports whose module type is "CDM" are changed; others keep their flag and text.
            if (m_gateway.moduleType(nodekeys::slaveOfPort(port), nodekeys::moduleOfPort(port)) == u"CDM") {
                PortStatus& s = edit.portAt(port);
                edit.put(s.isCdma, true);
                edit.putText(s.bcchText, QStringView(u"CDMA"));
            }
        }
    });
}

void StatusModel::ResetPortStatus(int port) {
    // A port outside range is ignored, not thrown on.
    if (port < 1 || port > kPorts)
        return;
    changing([&](StatusEdit& edit) { portstatus::clearCell(edit, edit.portAt(port)); });
}

int StatusModel::getDynamicBCH(int Index) const {
    if (Index < 1 || Index > kPorts)
        return 0;
    // The leading number of the BCCH text's last two characters; 0 for a port outside range.
    return numberOf(QStringView(m_state.ports[std::size_t(Index - 1)].bchText).right(2));
}

QString StatusModel::getRSSI(int Index) const {
    if (Index < 1 || Index > kPorts)
        return {};
    return m_state.ports[std::size_t(Index - 1)].signalText;
}

const PortStatus& StatusModel::port(int port) const {
    // at() throws std::out_of_range for a port outside range, unlike the getters above, which
    // return empty values.
    return m_state.ports.at(std::size_t(port - 1));
}

const BChannelStatus& StatusModel::bChannel(int n) const {
    return m_state.bChannels.at(std::size_t(n - 1));
}

void StatusModel::reset() {
    // Each part is compared with a default state before being replaced, so only parts not already
    // at their defaults are announced; no StatusEdit is involved.
    const State fresh;
    StatusEdit::Parts changed;
    for (int i = 0; i < kPorts; ++i)
        changed.set(std::size_t(StatusEdit::Port1 + i),
                    !(m_state.ports[std::size_t(i)] == fresh.ports[std::size_t(i)]));
    for (int i = 0; i < kBChannels; ++i)
        changed.set(std::size_t(StatusEdit::BChannel1 + i),
                    !(m_state.bChannels[std::size_t(i)] == fresh.bChannels[std::size_t(i)]));
    changed.set(StatusEdit::System, !(m_state.system == fresh.system));
    m_state = fresh;
    announce(changed);
}
