/*
 * Applies system-wide records to the status through the editor, so each write is kept for change
 * signalling. Alarm codes arrive as three-digit text and are matched exactly. Link codes set the
 * COM, LAN and ISDN lamps, B-channel codes set the cause and shade, and port link codes rewrite a
 * port's B-channel text. B-channel and port numbers come from the parameters, and an out-of-range
 * number throws from the editor's accessors.
 */
#include "system_status_rules.h"

#include "model/node_keys.h"
#include "monitor/status_fields.h"

#include <algorithm>
#include <initializer_list>

using statusfields::numberOf;

namespace {

// Any value other than 0, 1 or 2 leaves the lamp as it is.
void setLamp(StatusEdit& e, LedState& led, QStringView field) {
    switch (leadingNumber(field)) {
    case 0:
        e.put(led, LedState::Red);
        break;
    case 1:
        e.put(led, LedState::Yellow);
        break;
    case 2:
        e.put(led, LedState::Green);
        break;
    default:
        break;
    }
}

} // namespace

namespace systemstatus {

void applyAlarm(StatusEdit& e, const statusfields::AlarmRecord& rec) {
    const QStringView code = rec.code;
    const QStringView p1 = rec.p1;
    const QStringView p2 = rec.p2;
    const QStringView p3 = rec.p3;
    SystemStatus& sys = e.system();
    // Codes are compared as text, so "10" does not match "010".
    auto isOneOf = [&](std::initializer_list<QStringView> codes) {
        return std::find(codes.begin(), codes.end(), code) != codes.end();
    };

    if (code == u"010") {
        e.put(sys.isdnLed, LedState::Green);
    } else if (code == u"011") {
        e.put(sys.isdnLed, LedState::Red);
    } else if (isOneOf({u"020", u"023"})) {
        e.put(sys.comLed, LedState::Yellow);
    } else if (code == u"021") {
        e.put(sys.comLed, LedState::Green);
    } else if (isOneOf({u"022", u"024"})) {
        e.put(sys.comLed, LedState::Red);
    } else if (isOneOf({u"030", u"033"})) {
        e.put(sys.lanLed, LedState::Yellow);
    } else if (code == u"031") {
        e.put(sys.lanLed, LedState::Green);
    } else if (isOneOf({u"032", u"034"})) {
        e.put(sys.lanLed, LedState::Red);
    } else if (isOneOf({u"101", u"102", u"110", u"111", u"112", u"113", u"114", u"115"})) {
        // p1 names the B-channel. A number outside 1..2 throws before anything is written.
        BChannelStatus& channel = e.bChannelAt(numberOf(p1));
        e.putText(channel.cause, p2);
        e.put(channel.shade, BChannelStatus::kShadeEnabled);
    } else if (code == u"140") {
        BChannelStatus& channel = e.bChannelAt(numberOf(p1));
        e.clearText(channel.cause);
        e.put(channel.shade, BChannelStatus::kShadeIdle);
    } else if (code == u"100") {
        // Port p2 linked to B-channel p1.
        PortStatus& s = e.portAt(numberOf(p2));
        // Example: with p1 "1" and p2 "2", port 2 gets the text "Port #2,  B-Ch #1" and bchNumber
        // 1.
        e.putJoined(s.bchText, {u"Port #", p2, u",  B-Ch #", p1});
        e.put(s.bchNumber, numberOf(p1));
    } else if (code == u"120") {
        // Port p1 linked to B-channel p2.
        PortStatus& s = e.portAt(numberOf(p1));
        // Writes the same text as code 100, with the two parameters in swapped roles. A port
        // outside 1..2 throws before the text is written.
        e.putJoined(s.bchText, {u"Port #", p1, u",  B-Ch #", p2});
        e.put(s.bchNumber, numberOf(p2));
    } else if (code == u"116") {
        // Confirms a B-channel enable change; the enable flag itself stays.
        if (p3 == u"OK")
            e.put(e.bChannelAt(numberOf(p1)).shade,
                  numberOf(p2) == 1 ? BChannelStatus::kShadeEnabled : BChannelStatus::kShadeDisabled);
    } else if (code == u"136") {
        // Confirms a port enable change for the port whose key is p1.
        if (p3 == u"OK") {
            // A p1 that matches neither port key changes nothing. Any p2 other than 1 sets the
            // port's B-channel text to red.
            for (int port = 1; port <= StatusState::kPorts; ++port) {
                if (nodekeys::portKey(port) == p1)
                    e.put(e.portAt(port).bchRed, numberOf(p2) != 1);
            }
        }
    }
}

void applySystemRecord(StatusEdit& e, const FieldViews& arrData) {
    SystemStatus& sys = e.system();
    // Needs at least four fields; field 0 is not read.
    setLamp(e, sys.comLed, arrData[1]);
    setLamp(e, sys.lanLed, arrData[2]);
    setLamp(e, sys.isdnLed, arrData[3]);
    // Show the row of the link in use; the LAN row wins when both are up.
    if (leadingNumber(arrData[1]) == 2) {
        e.put(sys.comRowShown, true);
        e.put(sys.lanRowShown, false);
    }
    // This check runs after the COM check, so when both links report 2 the LAN row is the one left
    // shown. When neither link reports 2, both rows stay as they were.
    if (leadingNumber(arrData[2]) == 2) {
        e.put(sys.comRowShown, false);
        e.put(sys.lanRowShown, true);
    }
}

void applyBChannelRecord(StatusEdit& e, const FieldViews& arrData) {
    applyBChannelState(e, numberOf(arrData[0]), arrData[1]);
}

void applyBChannelState(StatusEdit& e, int n, QStringView flags) {
    BChannelStatus& channel = e.bChannelAt(n);
    // Only bit 0 of the flags counts: "3" enables and "2" disables.
    e.put(channel.enabled, (leadingNumber(flags) & 1) != 0);
    // The shade is chosen from the enabled value written just above.
    e.put(channel.shade, channel.enabled ? BChannelStatus::kShadeEnabled : BChannelStatus::kShadeDisabled);
}

void applyAllocation(StatusEdit& e, const FieldViews& arrData) {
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
    // Any other mode, such as 3 or 4, leaves the allocation text unchanged.
    default:
        return;
    }
    e.putText(e.system().allocationText, text);
}

} // namespace systemstatus
