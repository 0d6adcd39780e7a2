/*
 * Turns one received protocol line into its answer lines, working on a shared GatewayState. answer
 * first applies the refusal faults in a fixed order: refused prefixes, then strict checks, then
 * the exact error line. It then lets MonitorSide claim the line, and otherwise hands C_ commands
 * to applyCommand and R_ requests to answerRequest; any other line gets nothing. Commands change
 * m_state and are acknowledged with OK/ERROR or an I_ALR line. C_STP and C_STB also produce a
 * system indication, which is applied to the state as well as sent. Requests only read the state
 * and format A_ lines.
 */
#include "responder.h"
#include "sim_text.h"

#include "config_tables.h"
#include "link/message_grammar.h"
#include "strict_checks.h"

namespace gwsim {

namespace {

const QString kOk = QStringLiteral("OK");
const QString kError = QStringLiteral("ERROR");

// Replaces target with value when the command carries a non-empty field.
void take(QString& target, const QStringList& f, int i) {
    if (i < f.size() && !f[i].isEmpty())
        target = f[i];
}

// Commands whose field 0 is the address their acknowledgement names.
bool carriesAddress(QStringView code) {
    return code == u"C_MOD" || code == u"C_SIM" || code == u"C_STP";
}

} // namespace

QString Responder::acknowledgement(const QString& line, bool ok, const Faults& faults) {
    const QString& result = ok ? kOk : kError;
    if (!faults.alarmAcks)
        return result;
    QString address = QStringLiteral("000");
    // Field 0 is the text between the five-character code and the first comma; for "C_SIM121,..."
    // it is "121".
    const QString field0 = line.mid(5).section(QLatin1Char(','), 0, 0);
    // Only C_MOD, C_SIM and C_STP put their own address in field 0; any other command, or a
    // non-numeric field 0, is acknowledged as "I_ALR000,OK" or "I_ALR000,ERROR".
    if (carriesAddress(QStringView(line).left(5)) && isDigits(field0))
        address = field0;
    return QStringLiteral("I_ALR") + address + QLatin1Char(',') + result;
}

QStringList Responder::answer(const QString& line, const Faults& faults) {
    // Cleared first, so lastStrictProblem only ever describes the line being answered now.
    m_lastStrictProblem.clear();
    // The order of checks sets which refusal wins: a refused prefix, then a strict problem, then
    // errorOnLine. Empty prefixes are skipped, since they would match every line.
    for (const QString& prefix : faults.refuseStartingWith)
        if (!prefix.isEmpty() && line.startsWith(prefix))
            return {acknowledgement(line, false, faults)};
    if (faults.strict && line.startsWith(QLatin1String("C_"))) {
        m_lastStrictProblem = strictProblem(line, m_state);
        if (!m_lastStrictProblem.isEmpty())
            return {acknowledgement(line, false, faults)};
    }
    if (!faults.errorOnLine.isEmpty() && line == faults.errorOnLine)
        return {acknowledgement(line, false, faults)};
    // With errorAll, C_ lines bypass the monitor, so monitor commands such as C_RST are refused
    // too; R_ monitor requests still reach it.
    if (!(faults.errorAll && line.startsWith(QLatin1String("C_"))))
        if (auto lines = m_state.monitor.answer(line, m_state, faults))
            return *lines;
    if (line.startsWith(QLatin1String("C_")))
        return faults.errorAll ? QStringList{acknowledgement(line, false, faults)}
                               : applyCommand(line, faults);
    // A request is split into its five-character code and its argument, e.g. "R_SIM121" gives
    // "R_SIM" and "121".
    if (line.startsWith(QLatin1String("R_")))
        return answerRequest(line.left(5), line.mid(5), faults);
    return {};
}

QStringList Responder::answerRequest(const QString& code, const QString& argument,
                                     const Faults& faults) const {
    const GatewayState& g = m_state;
    if (code == u"R_ESN")
        return {faults.answerWithVerOnly ? QStringLiteral("A_VER") + g.version
                                         : QStringLiteral("A_ESN") + g.esn};
    if (code == u"R_CLK")
        return {clockAnswer()};
    if (code == u"R_PPR") {
        QString line = QStringLiteral("A_PPR");
        for (const GatewayPort& p : g.ports)
            line += p.present ? QLatin1Char('1') : QLatin1Char('0');
        return {line};
    }
    if (code == u"R_SYS")
        return {QStringLiteral("A_SYS%1,%2,%3,%4").arg(g.version, g.comLink, g.lanLink, g.isdnLine)};
    if (code == u"R_MON") {
        // A_MON gives one digit per port, followed by one digit per B-channel.
        QString line = QStringLiteral("A_MON");
        for (const GatewayPort& p : g.ports)
            line += p.enabled ? QLatin1Char('1') : QLatin1Char('0');
        for (bool enabled : g.bchEnabled)
            line += enabled ? QLatin1Char('1') : QLatin1Char('0');
        return {line};
    }
    if (code == u"R_ISD")
        return {QStringLiteral("A_ISD") + g.ismVersion + QLatin1Char(',') + g.isdn.join(QLatin1Char(','))};
    if (code == u"R_MOD" || code == u"R_CDM") {
        // R_MOD and R_CDM give the same A_MOD answer; an absent or malformed port key gives ERROR.
        const int port = presentPort(argument);
        return {port < 0 ? kError : modAnswer(port)};
    }
    if (code == u"R_STS") {
        const int port = presentPort(argument);
        return {port < 0 ? kError : statusAnswer(port)};
    }
    if (code == u"R_SIM") {
        // An argument such as "121" splits into port key "12" and SIM number 1. Any other length,
        // or a SIM outside 1..kSims, gives ERROR; the SIM number is then turned into a zero-based
        // index.
        const int port = presentPort(QStringView(argument).left(2));
        const int sim = argument.size() == 3 ? argument[2].digitValue() : -1;
        if (port < 0 || sim < 1 || sim > GatewayState::kSims)
            return {kError};
        return {simAnswer(port, sim - 1)};
    }
    // Codes not handled above are offered to the configuration tables; if none claims them, there
    // is no answer.
    if (const auto answers = answerConfigRead(g, code, argument))
        return *answers;
    return {};
}

QStringList Responder::applyCommand(const QString& line, const Faults& faults) {
    const QString code = line.left(5);
    // The split keeps empty fields, so field indices stay fixed even when values are blank; index
    // 0 is the first field after the code.
    const QStringList f = line.mid(5).split(QLatin1Char(','));
    bool ok = true;
    QStringList extra;
    if (code == u"C_CLK") {
        ok = applyClock(f);
    } else if (code == u"C_MOD") {
        ok = applyMod(f);
    } else if (code == u"C_SIM") {
        ok = applySim(f);
    } else if (code == u"C_ISD") {
        ok = applyIsdn(f);
    } else if (code == u"C_STP") {
        // Port enable: confirmed by the system indication 136.
        const int port = presentPort(f.value(0));
        // Field 1 must be exactly "0" or "1"; for example "C_STP12,1" is acknowledged and followed
        // by "I_ALR000,136,12,1,OK".
        ok = port >= 0 && (f.value(1) == u"0" || f.value(1) == u"1");
        if (ok)
            extra << QStringLiteral("I_ALR000,136,%1,%2,OK").arg(f[0], f[1]);
    } else if (code == u"C_STB") {
        // B-channel enable: confirmed by the system indication 116.
        const int n = int(leadingNumber(f.value(0)));
        // The channel number must lie in 1..kBChannels, and the enable flag must be exactly "0" or
        // "1".
        ok = n >= 1 && n <= GatewayState::kBChannels && (f.value(1) == u"0" || f.value(1) == u"1");
        if (ok)
            extra << QStringLiteral("I_ALR000,116,%1,%2,OK").arg(n).arg(f[1]);
    } else if (const auto accepted = applyConfigCommand(m_state, code, f)) {
        ok = *accepted;
    }
    // The acknowledgement comes first, then each indication. mid(5) strips "I_ALR", so the state
    // sees the same field text as for received indications.
    QStringList lines{acknowledgement(line, ok, faults)};
    for (const QString& indication : std::as_const(extra)) {
        m_state.applyIndication(indication.mid(5));
        lines << indication;
    }
    return lines;
}

bool Responder::applyClock(const QStringList& f) {
    if (f.size() < 6)
        return false;
    for (int i = 0; i < 6; ++i)
        if (!isDigits(f[i]))
            return false;
    // Fields are day, month, two-digit year, weekday, hour and minute, e.g. "05,03,24,3,14,30"
    // gives 2024-03-05 14:30. The weekday only has to be digits, and an impossible date such as 31
    // February refuses the command.
    const QDate date(2000 + f[2].toInt(), f[1].toInt(), f[0].toInt());
    const QTime time(f[4].toInt(), f[5].toInt());
    if (!date.isValid() || !time.isValid())
        return false;
    m_state.clock = QDateTime(date, time, Qt::UTC); // the weekday follows from the date
    return true;
}

bool Responder::applyMod(const QStringList& f) {
    const int port = presentPort(f.value(0));
    if (port < 0)
        return false;
    PortSettings& s = m_state.ports[std::size_t(port)].settings;
    // Fields 4..12 map onto these nine settings in order. Fields 1..3 are not read, and an empty
    // field keeps the old value.
    QString* fields[] = {&s.noRegTimer,      &s.txCode,       &s.rxCode,     &s.minDigits, &s.maxDigits,
                         &s.interDigitPause, &s.sendComplete, &s.relaxUnits, &s.audioBits};
    for (int i = 0; i < 9; ++i)
        take(*fields[i], f, 4 + i);
    return true;
}

bool Responder::applySim(const QStringList& f) {
    const QString address = f.value(0);
    const int port = presentPort(QStringView(address).left(2));
    const int sim = address.size() == 3 ? address[2].digitValue() : -1;
    if (port < 0 || sim < 1 || sim > GatewayState::kSims)
        return false;
    SimSettings& s = m_state.ports[std::size_t(port)].sims[std::size_t(sim - 1)];
    // The console sends a blank predial or PIN to clear it.
    for (auto [target, i] : {std::pair{&s.predial, 1}, std::pair{&s.pin, 2}})
        if (!f.value(i).isEmpty())
            *target = f[i].trimmed();
    take(s.callerId, f, 4);
    take(s.callMinutes, f, 5);
    take(s.bcchLock, f, 7);
    take(s.rssiIndex, f, 8);
    take(s.bcchTimer, f, 9);
    take(s.operatorId, f, 10);
    // Time fields and day masks alternate: row r uses fields 11+2r and 12+2r, so the last row uses
    // 17 and 18.
    for (int r = 0; r < 4; ++r) {
        take(s.timeFields[std::size_t(r)], f, 11 + 2 * r);
        take(s.dayMasks[std::size_t(r)], f, 12 + 2 * r);
    }
    return true;
}

bool Responder::applyIsdn(const QStringList& f) {
    if (!isdnFieldsValid(f))
        return false;
    // Command field i replaces ISDN entry i; the number of entries follows the list already in the
    // state.
    for (int i = 0; i < m_state.isdn.size(); ++i)
        take(m_state.isdn[i], f, i);
    return true;
}

int Responder::presentPort(QStringView key) const {
    // A port key is "1" followed by the module digit, e.g. "12" gives index 1, but only if that
    // port is present; absent ports read as invalid.
    if (key.size() != 2 || key[0] != QLatin1Char('1'))
        return -1;
    const int module = key[1].digitValue();
    if (module < 1 || module > GatewayState::kPorts || !m_state.ports[std::size_t(module - 1)].present)
        return -1;
    return module - 1;
}

QString Responder::clockAnswer() const {
    const QDateTime& c = m_state.clock;
    // Qt numbers weekdays 1 Monday to 7 Sunday; %7+1 turns Sunday 7 into 1 and Monday 1 into 2.
    const int weekday = c.date().dayOfWeek() % 7 + 1; // 1 Sunday ... 7 Saturday
    return QStringLiteral("A_CLK%1,%2,%3,%4,%5,%6")
        .arg(two(c.date().day()), two(c.date().month()), two(c.date().year() % 100), QString::number(weekday),
             two(c.time().hour()), two(c.time().minute()));
}

QString Responder::modAnswer(int portIndex) const {
    const PortSettings& s = m_state.ports[std::size_t(portIndex)].settings;
    const QStringList fields{GatewayState::portKey(portIndex),
                             s.moduleKind,
                             s.cdmaNumber,
                             s.reserved3,
                             s.noRegTimer,
                             s.txCode,
                             s.rxCode,
                             s.minDigits,
                             s.maxDigits,
                             s.interDigitPause,
                             s.sendComplete,
                             s.relaxUnits,
                             s.audioBits};
    return QStringLiteral("A_MOD") + fields.join(QLatin1Char(','));
}

QString Responder::simAnswer(int portIndex, int simIndex) const {
    const SimSettings& s = m_state.ports[std::size_t(portIndex)].sims[std::size_t(simIndex)];
    // The address is the port key plus the 1-based SIM number, e.g. "121". The 20 fields sit at
    // the same positions that applySim reads.
    QStringList fields{GatewayState::portKey(portIndex) + QString::number(simIndex + 1),
                       s.predial,
                       s.pin,
                       s.reserved3,
                       s.callerId,
                       s.callMinutes,
                       s.reserved6,
                       s.bcchLock,
                       s.rssiIndex,
                       s.bcchTimer,
                       s.operatorId};
    for (int r = 0; r < 4; ++r)
        fields << s.timeFields[std::size_t(r)] << s.dayMasks[std::size_t(r)];
    fields << s.reserved19;
    return QStringLiteral("A_SIM") + fields.join(QLatin1Char(','));
}

QString Responder::statusAnswer(int portIndex) const {
    const PortStatus& s = m_state.ports[std::size_t(portIndex)].status;
    QStringList fields{GatewayState::portKey(portIndex), s.networkCode};
    // Each of the four SIMs adds a state and counter pair, so the fields alternate state, counter.
    for (int k = 0; k < 4; ++k)
        fields << s.simStates[std::size_t(k)] << s.simCounters[std::size_t(k)];
    fields << s.bcchMode << s.signal << s.networkId << s.callBits << s.bcchNumber;
    return QStringLiteral("A_STS") + fields.join(QLatin1Char(','));
}

} // namespace gwsim
