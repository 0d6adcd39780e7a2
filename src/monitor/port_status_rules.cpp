#include "port_status_rules.h"

#include "monitor/status_fields.h"

using statusfields::numberOf;
using statusfields::textOf;

namespace {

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

void applySignal(PortStatus& s, const QString& p1) {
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

void applyCodeEffect(PortStatus& s, SystemStatus& sys, long long v, const QString& code, const Fields& rec) {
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
        sys.slaveVersion = p1;
        break;
    default:
        break;
    }
}

} // namespace

namespace portstatus {

void clearCell(PortStatus& s) {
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

void applyAlarm(StatusState& state, int port, int sim, const Fields& rec) {
    PortStatus& s = state.portAt(port);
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
    applyCodeEffect(s, state.system, v, code, rec);
}

void applyPortRecord(StatusState& state, const Fields& arrData) {
    const Indexes address = getIndexs(arrData[0]);
    const int port = statusfields::portOfAddress(address[0], address[1]);
    PortStatus& s = state.portAt(port);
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

} // namespace portstatus
