/*
 * Checks the field layout and value ranges of C_MOD and C_SIM lines before they are applied.
 * strictProblem splits the text after the code on commas and passes the fields to modProblem or
 * simProblem. These return a readable description of the first problem found, or an empty string.
 * Empty fields pass every range check because applying them leaves the value unchanged. The C_MOD
 * volume tables depend on the module kind already stored in the state for the addressed port.
 */
#include "strict_checks.h"

#include <QStringList>

namespace gwsim {

namespace {

bool digitsOnly(const QString& text) {
    if (text.isEmpty())
        return false;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// An empty field is allowed (it leaves the value as it is); otherwise a number within low..high.
bool emptyOrIn(const QString& text, int low, int high) {
    if (text.isEmpty())
        return true;
    // Longer than nine digits is refused before toInt, so the value always fits in an int:
    // 999999999 is below 2^31.
    if (!digitsOnly(text) || text.size() > 9)
        return false;
    const int value = text.toInt();
    return value >= low && value <= high;
}

bool emptyOrOneOf(const QString& text, std::initializer_list<int> codes) {
    if (text.isEmpty())
        return true;
    if (!digitsOnly(text) || text.size() > 9)
        return false;
    const int value = text.toInt();
    for (int code : codes)
        if (code == value)
            return true;
    return false;
}

QString modProblem(const QStringList& f, const GatewayState& state) {
    if (f.size() != 13)
        return QStringLiteral("C_MOD needs 13 fields, got %1").arg(f.size());
    const QString& address = f[0];
    if (address.size() != 2 || address[0] != QLatin1Char('1') ||
        (address[1] != QLatin1Char('1') && address[1] != QLatin1Char('2')))
        return QStringLiteral("port address \"%1\" is not 11 or 12").arg(address);
    // The address has already been limited to "11" or "12", so the index is 0 or 1.
    const PortSettings& s = state.ports[std::size_t(address[1].digitValue() - 1)].settings;
    // A stored kind "2" narrows both volume codes to 0..4; otherwise transmit must be one of the
    // listed codes and receive must be in 0..111. For example "3" passes for kind 2 but fails
    // otherwise.
    const bool siemens = s.moduleKind == u"2";
    if (!f[1].isEmpty() && f[1] != u"1")
        return QStringLiteral("module kind \"%1\" is not empty or 1").arg(f[1]);
    const bool txOk = siemens ? emptyOrIn(f[5], 0, 4) : emptyOrOneOf(f[5], {250, 252, 254, 0, 2, 4, 6});
    if (!txOk)
        return QStringLiteral("transmit volume code \"%1\" is outside its table").arg(f[5]);
    const bool rxOk = siemens ? emptyOrIn(f[6], 0, 4) : emptyOrIn(f[6], 0, 111);
    if (!rxOk)
        return QStringLiteral("receive volume code \"%1\" is outside its table").arg(f[6]);
    struct Range {
        int field;
        int low;
        int high;
        const char* name;
    };
    // Each entry gives a field index and its inclusive bounds; the first field out of range is the
    // one reported.
    static const Range ranges[] = {{4, 0, 255, "no-registration timer"},
                                   {7, 2, 7, "minimum digits"},
                                   {8, 5, 32, "maximum digits"},
                                   {9, 1, 200, "inter-digit pause"},
                                   {10, 0, 1, "send complete"},
                                   {11, 0, 250, "intercall timer"},
                                   {12, 0, 3, "audio bits"}};
    for (const Range& r : ranges)
        if (!emptyOrIn(f[r.field], r.low, r.high))
            return QStringLiteral("%1 \"%2\" is outside %3..%4")
                .arg(QLatin1String(r.name), f[r.field])
                .arg(r.low)
                .arg(r.high);
    return {};
}

QString simProblem(const QStringList& f) {
    // 20 fields, each followed by ",": the split leaves an empty 21st.
    if (f.size() != 21 || !f[20].isEmpty())
        return QStringLiteral("C_SIM needs 20 fields ended by \",\", got %1").arg(f.size());
    const QString& address = f[0];
    // "123" passes: port digit 2 is in 1..2 and SIM digit 3 is in 1..4. With exactly three
    // characters, neither one-character slice is empty.
    if (address.size() != 3 || address[0] != QLatin1Char('1') || !emptyOrIn(address.mid(1, 1), 1, 2) ||
        !emptyOrIn(address.mid(2, 1), 1, 4))
        return QStringLiteral("SIM address \"%1\" is outside the gateway").arg(address);
    if (!emptyOrIn(f[4], 0, 2))
        return QStringLiteral("caller-ID mode \"%1\" is outside 0..2").arg(f[4]);
    if (!emptyOrIn(f[8], 0, 31))
        return QStringLiteral("RSSI index \"%1\" is outside 0..31").arg(f[8]);
    const QString& lock = f[7];
    // The lock may fall in either band: "600" passes, "300" fails.
    if (!lock.isEmpty() && !(emptyOrIn(lock, 0, 124) || emptyOrIn(lock, 512, 885)))
        return QStringLiteral("BCCH lock \"%1\" is outside 0-124 and 512-885").arg(lock);
    if (!emptyOrIn(f[9], 0, 250))
        return QStringLiteral("BCCH timer \"%1\" is outside 0..250").arg(f[9]);
    if (!emptyOrIn(f[10], 0, 999999))
        return QStringLiteral("operator ID \"%1\" is outside 0..999999").arg(f[10]);
    for (int row = 0; row < 4; ++row) {
        const QString& time = f[11 + 2 * row];
        const QString& mask = f[12 + 2 * row];
        // Eight digits form two halves. In each, the first two are minutes and the next two the
        // hour: "30081517" gives 30 min 08 h, then 15 min 17 h.
        if (!time.isEmpty()) {
            if (time.size() != 8 || !digitsOnly(time))
                return QStringLiteral("time field %1 \"%2\" is not eight digits").arg(row + 1).arg(time);
            for (int part = 0; part < 2; ++part) {
                if (time.mid(4 * part + 2, 2).toInt() > 23)
                    return QStringLiteral("time field %1 \"%2\" has an hour above 23").arg(row + 1).arg(time);
                if (time.mid(4 * part, 2).toInt() > 59)
                    return QStringLiteral("time field %1 \"%2\" has minutes above 59").arg(row + 1).arg(time);
            }
        }
        // The mask must lie in 0..127, which is seven bits.
        if (!emptyOrIn(mask, 0, 127))
            return QStringLiteral("day mask %1 \"%2\" is outside 0..127").arg(row + 1).arg(mask);
    }
    return {};
}

} // namespace

// Any code other than these two returns empty, so strict mode refuses only malformed C_MOD and
// C_SIM lines.
QString strictProblem(const QString& line, const GatewayState& state) {
    const QStringList fields = line.mid(5).split(QLatin1Char(','));
    if (line.startsWith(QLatin1String("C_MOD")))
        return modProblem(fields, state);
    if (line.startsWith(QLatin1String("C_SIM")))
        return simProblem(fields);
    return {};
}

} // namespace gwsim
