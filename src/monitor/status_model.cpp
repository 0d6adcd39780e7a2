#include "status_model.h"

#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "monitor/port_status_rules.h"
#include "monitor/status_fields.h"
#include "monitor/system_status_rules.h"

using statusfields::numberOf;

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
                                    updateSTS(message.fields());
                                } catch (...) {
                                    if (onStatusAnswer)
                                        onStatusAnswer();
                                    throw;
                                }
                                if (onStatusAnswer)
                                    onStatusAnswer();
                            });
    dispatcher.registerCode(
        u"I_ALR", [this, &dispatcher](const Message& message) { onAlarm(message.fields(), dispatcher); });
    for (const char* key : {"ALR", "SYS", "PRT", "BCH"}) {
        const QString sKey = QString::fromLatin1(key);
        dispatcher.addRealTimeListener(sKey,
                                       [this, sKey](const Fields& fields) { UpdateSimStatus(sKey, fields); });
    }
    dispatcher.addRealTimeListener(QStringLiteral("SEL"), [this](const Fields& fields) {
        changing([&] { systemstatus::applyAllocation(m_state.system, fields); });
    });
}

template <class Change> void StatusModel::changing(Change&& change) {
    const State before = m_state;
    try {
        change();
    } catch (...) {
        announce(before);
        throw;
    }
    announce(before);
}

void StatusModel::announce(const State& before) {
    for (int i = 0; i < kPorts; ++i) {
        if (!(before.ports[std::size_t(i)] == m_state.ports[std::size_t(i)]))
            emit portChanged(i + 1);
    }
    for (int i = 0; i < kBChannels; ++i) {
        if (!(before.bChannels[std::size_t(i)] == m_state.bChannels[std::size_t(i)]))
            emit bChannelChanged(i + 1);
    }
    if (!(before.system == m_state.system))
        emit systemChanged();
}

void StatusModel::UpdateSimStatus(const QString& sKey, const Fields& arrData) {
    if (sKey == u"ALR")
        changing([&] { applyAlarm(arrData); });
    else if (sKey == u"SYS")
        changing([&] { systemstatus::applySystemRecord(m_state.system, arrData); });
    else if (sKey == u"PRT")
        changing([&] { portstatus::applyPortRecord(m_state, arrData); });
    else if (sKey == u"BCH")
        changing([&] { systemstatus::applyBChannelRecord(m_state, arrData); });
}

void StatusModel::onAlarm(const Fields& fields, ReplyDispatcher& dispatcher) {
    // Write acknowledgements concern the write, whatever address they carry.
    const QString& code = fields[1];
    if (code == u"OK" || code == u"ERROR") {
        if (m_onWriteAcknowledged)
            m_onWriteAcknowledged(code == u"OK");
        return;
    }
    const Indexes address = getIndexs(fields[0]);
    const int slave = address[0];
    const int module = address[1];
    const int sim = address[2];
    const bool systemRecord = slave == 0 && module == 0 && sim == 0;
    if (!systemRecord && (!GatewayModel::isPortAddress(slave, module) || sim > kSimsPerPort))
        throw LineAnalysisError("alarm address outside the gateway");

    Fields record;
    record[0] = QString::number(slave);
    record[1] = QString::number(module);
    record[2] = QString::number(sim);
    for (std::size_t i = 1; i <= 4; ++i)
        record[i + 2] = fields[i];
    dispatcher.RealTimeUpdate(QStringLiteral("ALR"), record);

    if (sim == 0)
        return;
    QString networkStatus;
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
    auto state = [&](qsizetype i) { return i < states.size() ? states.sliced(i, 1).toString() : QString(); };
    for (int port = 1; port <= kPorts; ++port) {
        Fields record;
        record[0] = nodekeys::portKey(port);
        record[1] = state(port - 1);
        UpdateSimStatus(QStringLiteral("PRT"), record);
    }
    for (int n = 1; n <= kBChannels; ++n) {
        Fields record;
        record[0] = QString::number(n);
        record[1] = state(kPorts + n - 1);
        UpdateSimStatus(QStringLiteral("BCH"), record);
    }
}

void StatusModel::applyAlarm(const Fields& rec) {
    const int slave = numberOf(rec[0]);
    const int module = numberOf(rec[1]);
    const int sim = numberOf(rec[2]);
    if (slave == 0 && module == 0 && sim == 0) {
        systemstatus::applyAlarm(m_state, rec);
        return;
    }
    if (sim < 0 || sim > kSimsPerPort)
        throw LineAnalysisError("alarm address outside the gateway");
    portstatus::applyAlarm(m_state, statusfields::portOfAddress(slave, module), sim, rec);
}

void StatusModel::updateSTS(const Fields& arrData) {
    const Indexes address = getIndexs(arrData[0]);
    const int slave = address[0];
    const int module = address[1];
    statusfields::portOfAddress(slave, module);

    // The SIM in use is the first whose status is "40"; fields 2k and 2k+1 of SIM k.
    int sim = 0;
    for (int k = 1; k <= kSimsPerPort; ++k) {
        if (arrData[std::size_t(2 * k)] == u"40") {
            sim = k;
            break;
        }
    }
    const QString counter = sim == 0 ? QString() : arrData[std::size_t(2 * sim + 1)];

    // All records share one array: a parameter stays until a later record overwrites it.
    Fields record;
    record[0] = QString::number(slave);
    record[1] = QString::number(module);
    record[2] = QString::number(sim);
    auto apply = [&](const QString& code) {
        record[3] = code;
        // A record that cannot be applied in full does not keep the others from being applied.
        try {
            UpdateSimStatus(QStringLiteral("ALR"), record);
        } catch (const LineAnalysisError&) {
        }
    };

    apply(arrData[1]);
    record[4] = arrData[11];
    apply(QStringLiteral("25"));
    record[4] = arrData[14];
    record[5] = arrData[10];
    apply(QStringLiteral("15"));
    if (sim == 0)
        return;
    record[4] = counter;
    apply(QStringLiteral("104"));
    const long long network = leadingNumber(arrData[1]);
    if (network == 21 || network == 23 || network == 50) {
        record[4] = arrData[12];
        apply(QStringLiteral("21"));
    }
    apply(QStringLiteral("40"));
    const long long callState = leadingNumber(arrData[13]);
    if (callState & 4) {
        apply(QStringLiteral("3"));
    } else if (callState & 8) {
        record[4] = counter;
        apply(QStringLiteral("104"));
        apply(QStringLiteral("4"));
    }
}

void StatusModel::UpdateCDMA() {
    changing([&] {
        for (int port = 1; port <= kPorts; ++port) {
            if (m_gateway.moduleType(nodekeys::slaveOfPort(port), nodekeys::moduleOfPort(port)) == u"CDM") {
                PortStatus& s = m_state.portAt(port);
                s.isCdma = true;
                s.bcchText = QStringLiteral("CDMA");
            }
        }
    });
}

void StatusModel::ResetPortStatus(int port) {
    if (port < 1 || port > kPorts)
        return;
    changing([&] { portstatus::clearCell(m_state.portAt(port)); });
}

int StatusModel::getDynamicBCH(int Index) const {
    if (Index < 1 || Index > kPorts)
        return 0;
    return numberOf(QStringView(m_state.ports[std::size_t(Index - 1)].bchText).right(2));
}

QString StatusModel::getRSSI(int Index) const {
    if (Index < 1 || Index > kPorts)
        return {};
    return m_state.ports[std::size_t(Index - 1)].signalText;
}

const PortStatus& StatusModel::port(int port) const {
    return m_state.ports.at(std::size_t(port - 1));
}

const BChannelStatus& StatusModel::bChannel(int n) const {
    return m_state.bChannels.at(std::size_t(n - 1));
}

void StatusModel::reset() {
    changing([&] { m_state = State{}; });
}
