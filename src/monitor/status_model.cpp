#include "status_model.h"

#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "monitor/status_tables.h"

#include <algorithm>
#include <initializer_list>
#include <limits>

namespace {

// Numbers from the wire fit an int for every use here; anything larger is out
// of range anyway.
int numberOf(QStringView text) {
    const long long value = leadingNumber(text);
    return int(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// The text of a status code exactly as received. A code without a text ends
// the record that needed it.
QString textOf(QStringView code) {
    if (code == u"20")
        return StatusModel::kNoNetworkText.toString();
    if (auto text = statustables::statusText(code))
        return *std::move(text);
    throw LineAnalysisError("status code without a text");
}

// Port number of an address's slave and module digits; throws outside the gateway.
int portOfAddress(int slave, int module) {
    if (!GatewayModel::isPortAddress(slave, module))
        throw LineAnalysisError("port address outside the gateway");
    return portIndex(slave, module);
}

// The SIM and network lamps of a port record, with their tool tips.
void setLamps(PortStatus& s, long long v, const QString& code) {
    const QString simStatus = QStringLiteral("sim status:");
    const QString networkStatus = QStringLiteral("Network status:");
    if (v >= 26 && v <= 39) {
        s.simLed = LedState::Red;
        s.simTip = simStatus + textOf(code);
    } else if (v == 40) {
        s.simLed = LedState::Green;
        s.simTip = simStatus + textOf(code);
    } else if (v == 20 || v == 24) {
        s.netLed = LedState::Red;
        s.netTip = networkStatus + textOf(code);
    } else if (v == 22) {
        s.netLed = LedState::Yellow;
        s.message = QStringLiteral("REGISTRATION");
        s.netTip = networkStatus + textOf(code);
    } else if (v == 21 || v == 23 || v == 50) {
        s.netLed = LedState::Green;
        s.netTip = QStringLiteral("Network status: REGISTERED");
    }
}

void setLamp(LedState& led, QStringView field) {
    switch (leadingNumber(field)) {
    case 0:
        led = LedState::Red;
        break;
    case 1:
        led = LedState::Yellow;
        break;
    case 2:
        led = LedState::Green;
        break;
    default:
        break;
    }
}

} // namespace

QString antennaImageKey(Antenna antenna) {
    switch (antenna) {
    case Antenna::None:
        return {};
    case Antenna::Unregistered:
        return QStringLiteral("IMG24");
    default:
        return QStringLiteral("IMG25") + QString::number(int(antenna) - int(Antenna::Level0));
    }
}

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
    dispatcher.addRealTimeListener(
        QStringLiteral("SEL"), [this](const Fields& fields) { changing([&] { applyAllocation(fields); }); });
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
        changing([&] { applySystem(arrData); });
    else if (sKey == u"PRT")
        changing([&] { applyPort(arrData); });
    else if (sKey == u"BCH")
        changing([&] { applyBChannel(arrData); });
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
        applySystemAlarm(rec);
        return;
    }
    if (sim < 0 || sim > kSimsPerPort)
        throw LineAnalysisError("alarm address outside the gateway");
    applyPortAlarm(portOfAddress(slave, module), sim, rec);
}

void StatusModel::applySystemAlarm(const Fields& rec) {
    const QString& code = rec[3];
    const QString& p1 = rec[4];
    const QString& p2 = rec[5];
    const QString& p3 = rec[6];
    SystemStatus& sys = m_state.system;
    auto isOneOf = [&](std::initializer_list<QStringView> codes) {
        return std::find(codes.begin(), codes.end(), QStringView(code)) != codes.end();
    };

    if (code == u"010") {
        sys.isdnLed = LedState::Green;
    } else if (code == u"011") {
        sys.isdnLed = LedState::Red;
    } else if (isOneOf({u"020", u"023"})) {
        sys.comLed = LedState::Yellow;
    } else if (code == u"021") {
        sys.comLed = LedState::Green;
    } else if (isOneOf({u"022", u"024"})) {
        sys.comLed = LedState::Red;
    } else if (isOneOf({u"030", u"033"})) {
        sys.lanLed = LedState::Yellow;
    } else if (code == u"031") {
        sys.lanLed = LedState::Green;
    } else if (isOneOf({u"032", u"034"})) {
        sys.lanLed = LedState::Red;
    } else if (isOneOf({u"101", u"102", u"110", u"111", u"112", u"113", u"114", u"115"})) {
        BChannelStatus& channel = bChannelAt(numberOf(p1));
        channel.cause = p2;
        channel.shade = BChannelStatus::kShadeEnabled;
    } else if (code == u"140") {
        BChannelStatus& channel = bChannelAt(numberOf(p1));
        channel.cause.clear();
        channel.shade = BChannelStatus::kShadeIdle;
    } else if (code == u"100") {
        // Port p2 linked to B-channel p1.
        PortStatus& s = portAt(numberOf(p2));
        s.bchText = QStringLiteral("Port #") + p2 + QStringLiteral(",  B-Ch #") + p1;
        s.bchNumber = numberOf(p1);
    } else if (code == u"120") {
        // Port p1 linked to B-channel p2.
        PortStatus& s = portAt(numberOf(p1));
        s.bchText = QStringLiteral("Port #") + p1 + QStringLiteral(",  B-Ch #") + p2;
        s.bchNumber = numberOf(p2);
    } else if (code == u"116") {
        // Confirms a B-channel enable change; the enable flag itself stays.
        if (p3 == u"OK")
            bChannelAt(numberOf(p1)).shade =
                numberOf(p2) == 1 ? BChannelStatus::kShadeEnabled : BChannelStatus::kShadeDisabled;
    } else if (code == u"136") {
        // Confirms a port enable change for the port whose key is p1.
        if (p3 == u"OK") {
            for (int port = 1; port <= kPorts; ++port) {
                if (nodekeys::portKey(port) == p1)
                    portAt(port).bchRed = numberOf(p2) != 1;
            }
        }
    }
}

void StatusModel::clearCell(PortStatus& s) {
    s.netLed = LedState::NoInfo;
    s.netTip = QStringLiteral("Network status: no info");
    s.simLed = LedState::NoInfo;
    s.simTip = QStringLiteral("Sim status: no info");
    s.registering = false;
    s.shade = PortShade::NotActive;
    s.connectedIcon = false;
    s.networkIdBold = false;
    s.networkId.clear();
    s.message.clear();
    s.number.clear();
    s.countText = QStringLiteral("Count:");
    s.simLabel.clear();
}

void StatusModel::applyPortAlarm(int port, int sim, const Fields& rec) {
    PortStatus& s = portAt(port);
    const QString& code = rec[3];

    // SIM absence: the first report clears the cell, repeats only relight the lamp.
    if (code == u"26") {
        if (!s.absenceLatch) {
            clearCell(s);
            s.message = textOf(code);
            s.absenceLatch = true;
        }
        s.simLed = LedState::Red;
        s.simTip = QStringLiteral("sim status:") + textOf(code);
        return;
    }
    s.absenceLatch = false;

    // Steps below run in order; a text lookup that fails ends the record there.
    const long long v = leadingNumber(code);
    if ((v == 26 || sim == 0) && code != u"25")
        clearCell(s);
    setLamps(s, v, code);
    if (v == 12 || v == 23 || v == 40 || (v >= 1 && v <= 9)) {
        s.shade = PortShade::Active;
        s.simLabel = QStringLiteral("SIM #") + QString::number(sim);
    }
    applyCodeEffect(s, v, code, rec);
}

void StatusModel::applyCodeEffect(PortStatus& s, long long v, const QString& code, const Fields& rec) {
    const QString& p1 = rec[4];
    const QString& p2 = rec[5];
    switch (v) {
    case 18:
    case 104:
        s.countText = QStringLiteral("Count:") + p1;
        break;
    case 0:
        break;
    case 1:
    case 2:
    case 9:
        s.message = textOf(code);
        s.number = p1;
        break;
    case 16:
        s.message = textOf(code);
        s.shade = PortShade::Alerting;
        break;
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 27:
    case 28:
    case 40:
        s.message = textOf(code);
        s.connectedIcon = false;
        break;
    case 6:
        s.message = textOf(code) + QStringLiteral(" (") + p1 + QLatin1Char(')');
        s.connectedIcon = false;
        break;
    case 4:
        s.countText = QStringLiteral("Count:") + p1;
        s.message = textOf(code);
        s.connectedIcon = true;
        s.shade = PortShade::Connected;
        break;
    case 12:
        s.message = textOf(code);
        s.connectedIcon = true;
        s.shade = PortShade::Connected;
        break;
    case 15:
        // A CDMA port keeps its "CDMA" caption.
        if (s.bcchText != u"CDMA")
            s.bcchText = p2.trimmed() == u"0" ? QStringLiteral("BCCH: ") + p1 : QStringLiteral("BCCH: AUTO");
        break;
    case 20:
        s.registering = false;
        s.networkIdBold = false;
        s.message = textOf(code);
        break;
    case 21:
        s.networkId = p1;
        break;
    case 22:
        // The monitor's animation writes the dots while registering.
        s.registering = true;
        s.networkIdBold = true;
        break;
    case 23:
    case 50:
        s.registering = false;
        s.networkIdBold = false;
        s.message = textOf(u"23");
        s.roaming = v == 23 ? QStringLiteral("Hm") : QStringLiteral("Rm");
        break;
    case 24:
        s.registering = false;
        s.networkIdBold = false;
        s.antenna = Antenna::Unregistered;
        s.signalText.clear();
        s.message = textOf(u"24");
        break;
    case 25:
        applySignal(s, p1);
        break;
    case 13:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
        s.shade = PortShade::Problem;
        s.message = textOf(code);
        break;
    case 100:
        m_state.system.slaveVersion = p1;
        break;
    default:
        break;
    }
}

void StatusModel::applySignal(PortStatus& s, const QString& p1) {
    // The gateway reports the signal as dB + 111; 0 and 99 mean unknown.
    const long long value = leadingNumber(p1);
    s.signalText = QString::number(value - 111) + QStringLiteral("db");
    if (value == 0 || value == 99) {
        s.signalText.clear();
        s.antenna = Antenna::Level0;
    } else if (value >= 1 && value <= 16) {
        s.antenna = Antenna::Level1;
    } else if (value >= 17 && value <= 33) {
        s.antenna = Antenna::Level2;
    } else if (value >= 34 && value <= 49) {
        s.antenna = Antenna::Level3;
    } else if (value >= 50 && value <= 70) {
        s.antenna = Antenna::Level4;
    }
}

void StatusModel::applySystem(const Fields& arrData) {
    // Fields 1, 2, 3: COM link, LAN link, ISDN line; 0 red, 1 yellow, 2 green.
    SystemStatus& sys = m_state.system;
    setLamp(sys.comLed, arrData[1]);
    setLamp(sys.lanLed, arrData[2]);
    setLamp(sys.isdnLed, arrData[3]);
    // Show the row of the link in use; the LAN row wins when both are up.
    if (leadingNumber(arrData[1]) == 2) {
        sys.comRowShown = true;
        sys.lanRowShown = false;
    }
    if (leadingNumber(arrData[2]) == 2) {
        sys.comRowShown = false;
        sys.lanRowShown = true;
    }
}

void StatusModel::applyPort(const Fields& arrData) {
    const Indexes address = getIndexs(arrData[0]);
    const int port = portOfAddress(address[0], address[1]);
    PortStatus& s = portAt(port);
    const QString& channel = arrData[2];
    s.enabled = (leadingNumber(arrData[1]) & 1) != 0;
    s.bchNumber = numberOf(channel);
    const QString caption = QStringLiteral("Port #") + QString::number(port);
    if (channel == u"31")
        s.bchText = caption + QStringLiteral(" (RESERVED1)");
    else if (channel == u"32")
        s.bchText = caption + QStringLiteral(" (RESERVED2)");
    else
        s.bchText = caption + QStringLiteral(",  B-Ch #") + channel;
    s.bchRed = !s.enabled;
}

void StatusModel::applyBChannel(const Fields& arrData) {
    BChannelStatus& channel = bChannelAt(numberOf(arrData[0]));
    channel.enabled = (leadingNumber(arrData[1]) & 1) != 0;
    channel.shade = channel.enabled ? BChannelStatus::kShadeEnabled : BChannelStatus::kShadeDisabled;
}

void StatusModel::applyAllocation(const Fields& arrData) {
    QString text;
    switch (leadingNumber(arrData[0])) {
    case 0:
        text = QStringLiteral("Static allocation of B-channels and Ports");
        break;
    case 1:
        text = QStringLiteral("Cyclic allocation of B-channels and Ports");
        break;
    case 2:
        text = QStringLiteral("Random allocation of B-channels and Ports");
        break;
    case 5:
        text = QStringLiteral("By Prefixes Cyclic allocation of B-channels and Ports");
        break;
    case 6:
        text = QStringLiteral("By Prefixes Random allocation of B-channels and Ports");
        break;
    default:
        return;
    }
    m_state.system.allocationText = text;
}

void StatusModel::updateSTS(const Fields& arrData) {
    const Indexes address = getIndexs(arrData[0]);
    const int slave = address[0];
    const int module = address[1];
    portOfAddress(slave, module);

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
                PortStatus& s = portAt(port);
                s.isCdma = true;
                s.bcchText = QStringLiteral("CDMA");
            }
        }
    });
}

void StatusModel::ResetPortStatus(int port) {
    if (port < 1 || port > kPorts)
        return;
    changing([&] { clearCell(portAt(port)); });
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

PortStatus& StatusModel::portAt(int port) {
    if (port < 1 || port > kPorts)
        throw LineAnalysisError("no such port");
    return m_state.ports[std::size_t(port - 1)];
}

BChannelStatus& StatusModel::bChannelAt(int n) {
    if (n < 1 || n > kBChannels)
        throw LineAnalysisError("no such B-channel");
    return m_state.bChannels[std::size_t(n - 1)];
}
