/*
 * Applies gateway status records to a port's cell through StatusEdit: alarm records by their
 * numeric code, and port records for the enable flag and B-channel. applyAlarm treats code "26"
 * apart with a latch, so repeated SIM-absence reports do not wipe the cell each time. Every other
 * code resets that latch, may clear the cell, sets the lamps, marks some codes active with a SIM
 * label, and last applies the code's own effect, so later steps can overwrite earlier ones. The
 * helpers split lamps, signal strength and per-code effects.
 */
#include "port_status_rules.h"

using statusfields::AlarmRecord;
using statusfields::numberOf;
using statusfields::NumberText;
using statusfields::textOf;

namespace {

// The SIM and network lamps of a port record, with their tool tips.
void setLamps(StatusEdit& e, PortStatus& s, long long v, QStringView code) {
    constexpr QStringView simStatus = u"sim status:";
    constexpr QStringView networkStatus = u"Network status:";
    // Codes 26 to 39 light the SIM lamp red and 40 green; 20 and 24 light the network lamp red, 22
    // yellow with the message REGISTRATION, and 21, 23 and 50 green. Any other code leaves both
    // lamps as they are.
    if (v >= 26 && v <= 39) {
        e.put(s.simLed, LedState::Red);
        e.putJoined(s.simTip, {simStatus, textOf(code)});
    } else if (v == 40) {
        e.put(s.simLed, LedState::Green);
        e.putJoined(s.simTip, {simStatus, textOf(code)});
    } else if (v == 20 || v == 24) {
        e.put(s.netLed, LedState::Red);
        e.putJoined(s.netTip, {networkStatus, textOf(code)});
    } else if (v == 22) {
        e.put(s.netLed, LedState::Yellow);
        e.putText(s.message, QStringView(u"REGISTRATION"));
        e.putJoined(s.netTip, {networkStatus, textOf(code)});
    } else if (v == 21 || v == 23 || v == 50) {
        e.put(s.netLed, LedState::Green);
        e.putText(s.netTip, QStringView(u"Network status: REGISTERED"));
    }
}

void applySignal(StatusEdit& e, PortStatus& s, QStringView p1) {
    // The gateway reports the signal as dB + 111; 0 and 99 mean unknown.
    const long long value = leadingNumber(p1);
    // Both unknown values clear the signal text and show the antenna with no bars.
    if (value == 0 || value == 99) {
        e.clearText(s.signalText);
        e.put(s.antenna, Antenna::Level0);
        return;
    }
    // The text is value minus 111 followed by "db": p1 "60" gives -51 and Level4, "20" gives -91
    // and Level2. A value above 70 other than 99 writes the text but leaves the antenna level
    // unchanged.
    e.putJoined(s.signalText, {NumberText(value - 111).view(), u"db"});
    if (value >= 1 && value <= 16) {
        e.put(s.antenna, Antenna::Level1);
    } else if (value >= 17 && value <= 33) {
        e.put(s.antenna, Antenna::Level2);
    } else if (value >= 34 && value <= 49) {
        e.put(s.antenna, Antenna::Level3);
    } else if (value >= 50 && value <= 70) {
        e.put(s.antenna, Antenna::Level4);
    }
}

void applyCodeEffect(StatusEdit& e, PortStatus& s, long long v, QStringView code, const AlarmRecord& rec) {
    const QStringView p1 = rec.p1;
    const QStringView p2 = rec.p2;
    // Codes with no case here change nothing beyond the lamps set before.
    switch (v) {
    case 18:
    case 104:
        e.putJoined(s.countText, {u"Count:", p1});
        break;
    case 0:
        break;
    case 1:
    case 2:
    case 9:
        e.putText(s.message, textOf(code));
        e.putText(s.number, p1);
        break;
    case 16:
        e.putText(s.message, textOf(code));
        e.put(s.shade, PortShade::Alerting);
        break;
    case 3:
    case 5:
    case 7:
    case 8:
    case 10:
    case 27:
    case 28:
    case 40:
        e.putText(s.message, textOf(code));
        e.put(s.connectedIcon, false);
        break;
    case 6:
        e.putJoined(s.message, {textOf(code), u" (", p1, u")"});
        e.put(s.connectedIcon, false);
        break;
    case 4:
        // Code 4 sets the count, message, connected icon and Connected shade, which overrides the
        // Active shade applyAlarm set just before.
        e.putJoined(s.countText, {u"Count:", p1});
        e.putText(s.message, textOf(code));
        e.put(s.connectedIcon, true);
        e.put(s.shade, PortShade::Connected);
        break;
    case 12:
        e.putText(s.message, textOf(code));
        e.put(s.connectedIcon, true);
        e.put(s.shade, PortShade::Connected);
        break;
    case 15:
        // A CDMA port keeps its "CDMA" caption.
        if (s.bcchText != u"CDMA") {
            // When p2 trims to "0" the caption shows p1 as the BCCH; any other p2 shows "BCCH:
            // AUTO".
            if (p2.trimmed() == u"0")
                e.putJoined(s.bcchText, {u"BCCH: ", p1});
            else
                e.putText(s.bcchText, QStringView(u"BCCH: AUTO"));
        }
        break;
    case 20:
        e.put(s.registering, false);
        e.put(s.networkIdBold, false);
        e.putText(s.message, textOf(code));
        break;
    case 21:
        e.putText(s.networkId, p1);
        break;
    case 22:
        // The monitor's animation writes the dots while registering.
        e.put(s.registering, true);
        e.put(s.networkIdBold, true);
        break;
    case 23:
    case 50:
        e.put(s.registering, false);
        e.put(s.networkIdBold, false);
        // Both 23 and 50 show the message text of code 23; only the roaming mark differs, "Hm" for
        // 23 and "Rm" for 50.
        e.putText(s.message, textOf(u"23"));
        e.putText(s.roaming, v == 23 ? QStringView(u"Hm") : QStringView(u"Rm"));
        break;
    case 24:
        e.put(s.registering, false);
        e.put(s.networkIdBold, false);
        // Besides the red network lamp from setLamps, the antenna shows the unregistered state and
        // the signal text is cleared.
        e.put(s.antenna, Antenna::Unregistered);
        e.clearText(s.signalText);
        e.putText(s.message, textOf(u"24"));
        break;
    case 25:
        applySignal(e, s, p1);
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
        e.put(s.shade, PortShade::Problem);
        e.putText(s.message, textOf(code));
        break;
    case 100:
        // The only case that writes outside the port's cell.
        e.putText(e.system().slaveVersion, p1);
        break;
    default:
        break;
    }
}

} // namespace

namespace portstatus {

// Only the fields written here are reset; others such as the B-channel text, signal, antenna, BCCH
// caption and roaming mark keep their values.
void clearCell(StatusEdit& e, PortStatus& s) {
    e.put(s.netLed, LedState::NoInfo);
    e.putText(s.netTip, QStringView(u"Network status: no info"));
    e.put(s.simLed, LedState::NoInfo);
    e.putText(s.simTip, QStringView(u"Sim status: no info"));
    e.put(s.registering, false);
    e.put(s.shade, PortShade::NotActive);
    e.put(s.connectedIcon, false);
    e.put(s.networkIdBold, false);
    e.clearText(s.networkId);
    e.clearText(s.message);
    e.clearText(s.number);
    // The count keeps its label with no number.
    e.putText(s.countText, QStringView(u"Count:"));
    e.clearText(s.simLabel);
}

void applyAlarm(StatusEdit& e, int port, int sim, const AlarmRecord& rec) {
    PortStatus& s = e.portAt(port);
    const QStringView code = rec.code;

    // SIM absence: the first report clears the cell, repeats only relight the lamp.
    if (code == u"26") {
        // The latch makes only the first report clear the cell and set the message; repeats only
        // refresh the lamp and tip.
        if (!s.absenceLatch) {
            clearCell(e, s);
            e.putText(s.message, textOf(code));
            e.put(s.absenceLatch, true);
        }
        e.put(s.simLed, LedState::Red);
        e.putJoined(s.simTip, {u"sim status:", textOf(code)});
        return;
    }
    // Any other code resets the latch, so a later "26" clears the cell again.
    e.put(s.absenceLatch, false);

    // Steps below run in order; a text lookup that fails ends the record there.
    const long long v = leadingNumber(code);
    // A record for SIM 0, or a code whose number is 26 without being exactly "26", clears the cell
    // first; a signal report (25) never does, so signal updates keep the current message.
    if ((v == 26 || sim == 0) && code != u"25")
        clearCell(e, s);
    setLamps(e, s, v, code);
    // Codes 1 to 9, 12, 23 and 40 shade the cell Active and label it by SIM, sim 2 giving "SIM
    // #2"; applyCodeEffect runs after and can still change the shade.
    if (v == 12 || v == 23 || v == 40 || (v >= 1 && v <= 9)) {
        e.put(s.shade, PortShade::Active);
        e.putJoined(s.simLabel, {u"SIM #", NumberText(sim).view()});
    }
    applyCodeEffect(e, s, v, code, rec);
}

void applyPortRecord(StatusEdit& e, const FieldViews& arrData) {
    // The first field is the address, whose first two parts give the port number; the second holds
    // the enable flags and the third the B-channel.
    const Indexes address = getIndexs(arrData[0]);
    applyPortState(e, statusfields::portOfAddress(address[0], address[1]), arrData[1], arrData[2]);
}

void applyPortState(StatusEdit& e, int port, QStringView flags, QStringView channel) {
    PortStatus& s = e.portAt(port);
    // Only bit 0 of the flags counts: "3" enables the port, "2" disables it.
    e.put(s.enabled, (leadingNumber(flags) & 1) != 0);
    e.put(s.bchNumber, numberOf(channel));
    const NumberText number(port);
    // Channels 31 and 32 are shown as reserved instead of by number; port 4 on channel "07" gives
    // "Port #4,  B-Ch #07".
    if (channel == u"31")
        e.putJoined(s.bchText, {u"Port #", number.view(), u" (RESERVED1)"});
    else if (channel == u"32")
        e.putJoined(s.bchText, {u"Port #", number.view(), u" (RESERVED2)"});
    else
        e.putJoined(s.bchText, {u"Port #", number.view(), u",  B-Ch #", channel});
    // A disabled port's B-channel text is shown red.
    e.put(s.bchRed, !s.enabled);
}

} // namespace portstatus
