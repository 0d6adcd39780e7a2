#include "system_status_rules.h"

#include "model/node_keys.h"
#include "monitor/status_fields.h"

#include <algorithm>
#include <initializer_list>

using statusfields::numberOf;

namespace {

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

namespace systemstatus {

void applyAlarm(StatusState& state, const Fields& rec) {
    const QString& code = rec[3];
    const QString& p1 = rec[4];
    const QString& p2 = rec[5];
    const QString& p3 = rec[6];
    SystemStatus& sys = state.system;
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
        BChannelStatus& channel = state.bChannelAt(numberOf(p1));
        channel.cause = p2;
        channel.shade = BChannelStatus::kShadeEnabled;
    } else if (code == u"140") {
        BChannelStatus& channel = state.bChannelAt(numberOf(p1));
        channel.cause.clear();
        channel.shade = BChannelStatus::kShadeIdle;
    } else if (code == u"100") {
        // Port p2 linked to B-channel p1.
        PortStatus& s = state.portAt(numberOf(p2));
        s.bchText = QStringLiteral("Port #") + p2 + QStringLiteral(",  B-Ch #") + p1;
        s.bchNumber = numberOf(p1);
    } else if (code == u"120") {
        // Port p1 linked to B-channel p2.
        PortStatus& s = state.portAt(numberOf(p1));
        s.bchText = QStringLiteral("Port #") + p1 + QStringLiteral(",  B-Ch #") + p2;
        s.bchNumber = numberOf(p2);
    } else if (code == u"116") {
        // Confirms a B-channel enable change; the enable flag itself stays.
        if (p3 == u"OK")
            state.bChannelAt(numberOf(p1)).shade =
                numberOf(p2) == 1 ? BChannelStatus::kShadeEnabled : BChannelStatus::kShadeDisabled;
    } else if (code == u"136") {
        // Confirms a port enable change for the port whose key is p1.
        if (p3 == u"OK") {
            for (int port = 1; port <= StatusState::kPorts; ++port) {
                if (nodekeys::portKey(port) == p1)
                    state.portAt(port).bchRed = numberOf(p2) != 1;
            }
        }
    }
}

void applySystemRecord(SystemStatus& sys, const Fields& arrData) {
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

void applyBChannelRecord(StatusState& state, const Fields& arrData) {
    BChannelStatus& channel = state.bChannelAt(numberOf(arrData[0]));
    channel.enabled = (leadingNumber(arrData[1]) & 1) != 0;
    channel.shade = channel.enabled ? BChannelStatus::kShadeEnabled : BChannelStatus::kShadeDisabled;
}

void applyAllocation(SystemStatus& sys, const Fields& arrData) {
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
    sys.allocationText = text;
}

} // namespace systemstatus
