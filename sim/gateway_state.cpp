/*
 * Builds the sample gateway state and keeps the live port status in step with I_ALR indications.
 * sample fills two ports with settings and status through the simSettings helper. port maps a wire
 * address to one of the ports. applyIndication decodes an indication's address and code and
 * rewrites the status texts, B-channel flags or port enable flag that later status answers report.
 * The monitor sees every indication before the address is checked.
 */
#include "gateway_state.h"

#include "link/message_grammar.h"

namespace gwsim {

namespace {

// Every SIM starts with all four time fields "00000000" and all day masks "0"; callers overwrite
// single slots afterwards.
SimSettings simSettings(const QString& predial, const QString& pin, const QString& callerId,
                        const QString& minutes, const QString& lock, const QString& rssi,
                        const QString& timer, const QString& operatorId) {
    SimSettings s;
    s.predial = predial;
    s.pin = pin;
    s.callerId = callerId;
    s.callMinutes = minutes;
    s.bcchLock = lock;
    s.rssiIndex = rssi;
    s.bcchTimer = timer;
    s.operatorId = operatorId;
    s.timeFields.fill(QStringLiteral("00000000"));
    s.dayMasks.fill(QStringLiteral("0"));
    return s;
}

} // namespace

GatewayState GatewayState::sample() {
    GatewayState g;
    g.esn = QStringLiteral("HG0012345678");
    g.version = QStringLiteral("V3.12");
    g.slaveVersion = QStringLiteral("S2.07");
    const QDateTime now = QDateTime::currentDateTime();
    // Copies the local date and the time to the second, dropping milliseconds, and labels them UTC
    // without converting, so the clock shows the host's wall-clock reading.
    g.clock =
        QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()), Qt::UTC);
    g.comLink = QStringLiteral("1");
    g.lanLink = QStringLiteral("2");
    g.isdnLine = QStringLiteral("2");
    g.ismVersion = QStringLiteral("1.2");
    g.isdn = QStringList{"8", "1", "26", "1000", "11", "0", "123", "1", "0", "1"};

    // Port 1: Siemens module, registered at home, SIM 1 in a connected call.
    GatewayPort& p1 = g.ports[0];
    p1.bchNumber = QStringLiteral("1");
    p1.settings = {"2", "", "0", "120", "3", "2", "3", "16", "40", "1", "125", "2"};
    p1.sims[0] = simSettings("", "1234", "0", "59999", "0", "0", "0", "0");
    p1.sims[0].timeFields[0] = QStringLiteral("00085923"); // 08:00 to 23:59
    p1.sims[0].dayMasks[0] = QStringLiteral("62");         // Monday to Friday
    p1.sims[1] = simSettings("*31#", "0000", "1", "500", "0", "0", "0", "42501");
    p1.sims[2] = simSettings("", "", "2", "1200", "0", "0", "0", "0");
    p1.sims[2].timeFields[0] = QStringLiteral("30084517"); // 08:30 to 17:45
    p1.sims[2].dayMasks[0] = QStringLiteral("127");
    p1.sims[2].timeFields[1] = QStringLiteral("00180022"); // 18:00 to 22:00
    p1.sims[2].dayMasks[1] = QStringLiteral("65");         // Saturday and Sunday
    p1.sims[3] = simSettings("", "", "0", "59999", "0", "0", "0", "0");
    p1.status = {"23", {"40", "27", "35", "26"}, {"00012:34", "00003:10", "", ""}, "0", "45", "00101", "8",
                 "75"};

    // Port 2: WaveCom module, roaming, SIM 2 setting up an outgoing call.
    GatewayPort& p2 = g.ports[1];
    p2.bchNumber = QStringLiteral("2");
    p2.settings = {"0", "", "0", "0", "254", "35", "4", "20", "100", "0", "50", "0"};
    p2.sims[0] = simSettings("", "4321", "0", "59999", "0", "0", "0", "0");       // Auto BCCH lock
    p2.sims[1] = simSettings("00972", "1111", "2", "3000", "517", "0", "0", "0"); // BCCH lock
    p2.sims[1].timeFields[0] = QStringLiteral("00070019");                        // 07:00 to 19:00
    p2.sims[1].dayMasks[0] = QStringLiteral("1");                                 // Sunday only
    p2.sims[2] = simSettings("", "", "1", "59999", "0", "10", "60", "20810");     // BCCH random
    p2.sims[3] = simSettings("#31#", "", "0", "100", "0", "31", "250", "999999");
    p2.status = {"50", {"26", "40", "29", "39"}, {"", "00100:00", "", ""}, "1", "20", "20810", "4", "512"};
    return g;
}

// Only slave 1 exists: slave 1 module 2 gives ports[1], while slave 2, module 0 or module 3 give
// nullptr.
GatewayPort* GatewayState::port(int slave, int module) {
    if (slave != 1 || module < 1 || module > kPorts)
        return nullptr;
    return &ports[std::size_t(module - 1)];
}

void GatewayState::applyIndication(const QString& fieldText) {
    monitor.followIndication(fieldText);
    const QStringList f = fieldText.split(QLatin1Char(','));
    auto param = [&](int i) { return i < f.size() ? f[i] : QString(); };
    const QString address = f.value(0);
    // The address must be exactly three characters: slave, module and SIM digit. A non-digit gives
    // digitValue -1, which then fails the port or SIM range checks.
    if (address.size() != 3)
        return;
    const int slave = address[0].digitValue(), module = address[1].digitValue(),
              sim = address[2].digitValue();
    const QString code = param(1);
    const int value = int(leadingNumber(code));

    // Address 000 carries system indications; only OK confirmations of codes 136 and 116 change
    // state, and every other 000 indication is ignored.
    if (slave == 0 && module == 0 && sim == 0) {
        if (code == QLatin1String("136") && param(4) == QLatin1String("OK")) {
            // Field 2 is a port address: "000,136,12,0,OK" finds slave 1 module 2 and disables
            // ports[1].
            if (GatewayPort* p = port(param(2).left(1).toInt(), param(2).mid(1, 1).toInt()))
                p->enabled = leadingNumber(param(3)) == 1;
        } else if (code == QLatin1String("116") && param(4) == QLatin1String("OK")) {
            const int n = int(leadingNumber(param(2)));
            // "000,116,2,0,OK" clears bchEnabled[1]; numbers outside 1 to kBChannels are ignored.
            if (n >= 1 && n <= kBChannels)
                bchEnabled[std::size_t(n - 1)] = leadingNumber(param(3)) == 1;
        }
        return;
    }
    GatewayPort* p = port(slave, module);
    if (!p)
        return;
    PortStatus& s = p->status;
    const bool onSim = sim >= 1 && sim <= kSims;
    // SIM digit 0 means a port-wide indication; k is used only after the onSim check below.
    const std::size_t k = onSim ? std::size_t(sim - 1) : 0;
    // Port-wide fields change whatever the SIM digit. Codes 3, then 4 and 12, then 5 to 8 and 10
    // set the call bits to 4, 8 and 0.
    switch (value) {
    case 20:
    case 22:
    case 23:
    case 24:
    case 50:
        s.networkCode = code;
        break;
    case 21:
        s.networkId = param(2);
        break;
    case 25:
        s.signal = param(2);
        break;
    case 15:
        s.bcchNumber = param(2);
        // Any mode other than "0" is stored as "1".
        s.bcchMode = param(3).trimmed() == QLatin1String("0") ? QStringLiteral("0") : QStringLiteral("1");
        break;
    case 3:
        s.callBits = QStringLiteral("4");
        break;
    case 4:
    case 12:
        s.callBits = QStringLiteral("8");
        break;
    case 5:
    case 6:
    case 7:
    case 8:
    case 10:
        s.callBits = QStringLiteral("0");
        break;
    default:
        break;
    }
    if (!onSim)
        return;
    // Codes 26 to 40 are SIM card states, stored as the code text for that SIM.
    if (value >= 26 && value <= 40) {
        if (value == 40) {
            for (QString& state : s.simStates)
                if (state == QLatin1String("40"))
                    state = QStringLiteral("27"); // another SIM takes over; this one stays ready
        }
        s.simStates[k] = code;
    }
    // Code 4 sets both the call bits and this counter. For example, "123,104,00012:34" stores
    // "00012:34" as the counter of SIM 3 on port 2.
    if (value == 4 || value == 18 || value == 104)
        s.simCounters[k] = param(2);
}

} // namespace gwsim
