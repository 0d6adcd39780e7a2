/*
 * Answers the statistics, cell, BCCH, reset and C_TGN lines for the simulated gateway. answer()
 * handles a line only when its first five characters are one of these codes and returns nullopt
 * otherwise, leaving the line to other handlers. Per-port, per-SIM statistics live here and are
 * changed both by C_STR and by followIndication, which counts calls from the indications that pass
 * through. C_RST leaves timed indications in m_later, which the caller drains with takeLater.
 */
#include "monitor_side.h"

#include "gateway_state.h"
#include "link/message_grammar.h"
#include "sim_faults.h"

namespace gwsim {

namespace {

// Index of a present port from a key ("11", "12"), or -1.
int portOf(const GatewayState& state, QStringView key) {
    // "11" maps to 0 and "12" to 1; any other shape, a module beyond kPorts or a port marked not
    // present gives -1.
    if (key.size() != 2 || key[0] != QLatin1Char('1'))
        return -1;
    const int module = key[1].digitValue();
    if (module < 1 || module > GatewayState::kPorts || !state.ports[std::size_t(module - 1)].present)
        return -1;
    return module - 1;
}

// Module kind "1" is the one setModuleMaker gives a CDMA module.
bool isCdma(const GatewayState& state, int port) {
    return state.ports[std::size_t(port)].settings.moduleKind == u"1";
}

// Minutes padded to four digits, then seconds to two: 25325 seconds (7 h 2 min 5 s) is 422 minutes
// 5 seconds, "0422:05".
QString talkText(qint64 seconds) {
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 4, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

MonitorSide::MonitorSide() {
    for (int p = 0; p < 2; ++p) {
        for (int s = 0; s < 4; ++s) {
            SimStatistics& st = statistics[std::size_t(p)][std::size_t(s)];
            // Each SIM gets an identifier built from its port and SIM number, so port 1, SIM 1 has
            // "899720111000012345".
            st.simId = QStringLiteral("8997201%1%2000012345").arg(p + 1).arg(s + 1);
        }
        PortCells& c = cells[std::size_t(p)];
        c.serving = {QStringLiteral("425"),
                     QStringLiteral("%1").arg(2101 + p),
                     QStringLiteral("%1").arg(31021 + p),
                     QStringLiteral("23"),
                     QStringLiteral("75"),
                     QStringLiteral("45")};
        c.neighbours = {
            {QStringLiteral("425"), QStringLiteral("2101"), QStringLiteral("31022"), QStringLiteral("17"),
             QStringLiteral("68"), QStringLiteral("20")},
            {QStringLiteral("425"), QStringLiteral("2101"), QStringLiteral("31023"), QStringLiteral("61"),
             QStringLiteral("81"), QStringLiteral("99")},
            {QStringLiteral("425"), QStringLiteral("2102"), QStringLiteral("40117"), QStringLiteral("05"),
             QStringLiteral("512"), QStringLiteral("0")},
            {QStringLiteral("425"), QStringLiteral("2102"), QStringLiteral("40118"), QStringLiteral("44"),
             QStringLiteral("520"), QStringLiteral("40")},
        };
    }
    // Only port 1, SIM 1 starts with traffic: 25325 seconds of talk, 7 calls and 4 answered,
    // keeping its identifier.
    statistics[0][0] = {7 * 3600 + 125, 7, 4, statistics[0][0].simId};
}

// std::exchange empties the queue, so each queued indication is handed out once.
std::vector<LaterIndication> MonitorSide::takeLater() {
    return std::exchange(m_later, {});
}

QString MonitorSide::statisticsAnswer(int port, int sim, const Faults& faults) const {
    const SimStatistics& s = statistics[std::size_t(port)][std::size_t(sim - 1)];
    // With answerOtherPort, the answer names the other port (0 becomes 1) while still reporting
    // this port's figures.
    const int named = faults.answerOtherPort ? 1 - port : port;
    return QStringLiteral("A_STR%1,%2,%3,%4,%5,0,%6")
        .arg(GatewayState::portKey(named))
        .arg(sim)
        .arg(talkText(s.talkSeconds))
        .arg(s.dialed)
        .arg(s.success)
        .arg(s.simId);
}

std::optional<QStringList> MonitorSide::answer(const QString& line, GatewayState& state,
                                               const Faults& faults) {
    // "R_STR11,3" gives code "R_STR" and fields ["11", "3"].
    const QString code = line.left(5);
    const QStringList f = line.mid(5).split(QLatin1Char(','));
    const QString error = QStringLiteral("ERROR");
    if (code == u"R_STR" || code == u"C_STR") {
        const int port = portOf(state, f.value(0));
        // The SIM field must be a single digit, and then 1 to 4; CDMA ports have no SIMs and are
        // refused.
        const int sim = f.value(1).size() == 1 ? f.value(1)[0].digitValue() : -1;
        if (port < 0 || sim < 1 || sim > 4 || isCdma(state, port))
            return QStringList{error};
        if (code == u"C_STR") {
            const QString simId = statistics[std::size_t(port)][std::size_t(sim - 1)].simId;
            // Clears the counters but keeps the SIM identifier.
            statistics[std::size_t(port)][std::size_t(sim - 1)] = {0, 0, 0, simId};
            return QStringList{QStringLiteral("OK")};
        }
        return QStringList{statisticsAnswer(port, sim, faults)};
    }
    if (code == u"R_CLM" || code == u"R_CLN") {
        const int port = portOf(state, f.value(0));
        if (port < 0 || isCdma(state, port))
            return QStringList{error};
        const PortCells& c = cells[std::size_t(port)];
        const QString named = GatewayState::portKey(faults.answerOtherPort ? 1 - port : port);
        QStringList fields{named};
        if (code == u"R_CLM") {
            CellData serving = c.serving;
            // A BCCH fixed with C_CLM replaces the serving cell's own value in the answer.
            if (!c.fixedBcch.isEmpty())
                serving.bcch = c.fixedBcch;
            fields << serving.fields();
        } else {
            for (const CellData& n : c.neighbours)
                fields << n.fields();
            // A group cut short: the last neighbour loses its level and BCCH.
            if (faults.incompleteNeighbours && fields.size() > 3)
                fields = fields.mid(0, fields.size() - 2);
        }
        return QStringList{(code == u"R_CLM" ? QStringLiteral("A_CLM") : QStringLiteral("A_CLN")) +
                           fields.join(QLatin1Char(','))};
    }
    if (code == u"C_CLM") {
        const int port = portOf(state, f.value(0));
        bool numeric = false;
        // "C_CLM11,512" fixes BCCH 512: bcchMode "0", bcchNumber "512", answered with OK and
        // "I_ALR110,15,512,0". "C_CLM11,0" clears the fixed value and sets mode "1", keeping the
        // last bcchNumber. A negative or non-numeric value is refused.
        const int bcch = f.value(1).toInt(&numeric);
        if (port < 0 || !numeric || bcch < 0)
            return QStringList{error};
        PortCells& c = cells[std::size_t(port)];
        PortStatus& s = state.ports[std::size_t(port)].status;
        c.fixedBcch = bcch == 0 ? QString() : f.value(1);
        s.bcchMode = bcch == 0 ? QStringLiteral("1") : QStringLiteral("0");
        if (bcch != 0)
            s.bcchNumber = f.value(1);
        return QStringList{QStringLiteral("OK"),
                           QStringLiteral("I_ALR%1,15,%2,%3")
                               .arg(GatewayState::portKey(port) + u'0', s.bcchNumber, s.bcchMode)};
    }
    if (code == u"C_RST") {
        // Only the address "11" is accepted.
        if (f.value(0) != u"11")
            return QStringList{error};
        // Calls drop at once; the modules register again over a few seconds.
        QStringList now{QStringLiteral("OK")};
        for (int p = 0; p < GatewayState::kPorts; ++p) {
            if (!state.ports[std::size_t(p)].present)
                continue;
            const QString key = GatewayState::portKey(p) + u'0'; // the port's address, no SIM
            const PortStatus& s = state.ports[std::size_t(p)].status;
            // A port whose callBits is "4" or "8" also gets a ",6,16" indication before its ",24".
            if (s.callBits == u"4" || s.callBits == u"8")
                now << QStringLiteral("I_ALR%1,6,16").arg(key);
            now << QStringLiteral("I_ALR%1,24").arg(key);
            // A port whose network code is "50" registers again with "50"; any other returns with
            // "23".
            const QString reg = s.networkCode == u"50" ? QStringLiteral("50") : QStringLiteral("23");
            // Port 1 gets its delayed indications at 1000, 3000, 3000 and 3200 ms and port 2 at
            // each of these plus 500 ms; an empty network id or signal is sent as "00101" or "45".
            m_later.push_back({1000 + 500 * p, QStringLiteral("%1,22").arg(key)});
            m_later.push_back({3000 + 500 * p,
                               QStringLiteral("%1,21,%2")
                                   .arg(key, s.networkId.isEmpty() ? QStringLiteral("00101") : s.networkId)});
            m_later.push_back({3000 + 500 * p, QStringLiteral("%1,%2").arg(key, reg)});
            m_later.push_back(
                {3200 + 500 * p,
                 QStringLiteral("%1,25,%2").arg(key, s.signal.isEmpty() ? QStringLiteral("45") : s.signal)});
        }
        // Only the immediate indications are applied to the state here; the delayed ones change it
        // only when they are later sent.
        for (const QString& l : now)
            if (l.startsWith(QLatin1String("I_ALR")))
                state.applyIndication(l.mid(5));
        return now;
    }
    // Its answers end with '#': END# only while the port's callBits is "8", ERROR# otherwise or on
    // a malformed line.
    if (code == u"C_TGN") {
        const int port = portOf(state, f.value(0));
        if (port < 0 || f.value(1) != u"1" || f.value(2).isEmpty())
            return QStringList{QStringLiteral("ERROR#")};
        const bool connected = state.ports[std::size_t(port)].status.callBits == u"8";
        return QStringList{connected ? QStringLiteral("END#") : QStringLiteral("ERROR#")};
    }
    return std::nullopt;
}

// Only SIM addresses "1<module><sim>" with module 1..2 and SIM 1..4 count, so port-wide addresses
// ending in 0, like those C_RST sends, change no statistics.
void MonitorSide::followIndication(const QString& fieldText) {
    const QStringList f = fieldText.split(QLatin1Char(','));
    const QString address = f.value(0);
    if (address.size() != 3)
        return;
    const int module = address[1].digitValue();
    const int sim = address[2].digitValue();
    if (address[0] != QLatin1Char('1') || module < 1 || module > 2 || sim < 1 || sim > 4)
        return;
    SimStatistics& s = statistics[std::size_t(module - 1)][std::size_t(sim - 1)];
    const int code = int(leadingNumber(f.value(1)));
    switch (code) {
    case 1: // the network rings the port: a call in
    case 9: // the gateway dials out
        ++s.dialed;
        break;
    case 4:
    case 12:
        ++s.success;
        // Each answered call is given a made-up length from 47 to 151 seconds: the fifth success
        // gives 47 + 13 × 5 = 112.
        m_callStart[std::size_t(module - 1)] = 47 + 13 * (s.success % 9);
        break;
    case 5:
    case 6:
        // Adds the stored length and zeroes it, so a second hang-up without a new answer adds
        // nothing.
        s.talkSeconds += std::exchange(m_callStart[std::size_t(module - 1)], 0);
        break;
    default:
        break;
    }
}

} // namespace gwsim
