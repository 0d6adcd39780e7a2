/*
 * Composes and parses port keys and node keys. Two helpers do the reading: digitAt takes one digit
 * by 1-based position and falls back to 0, and hasForm checks a three-letter kind followed by a
 * fixed count of ASCII digits. The public functions are thin wrappers over these helpers and the
 * constexpr arithmetic of the header.
 */
#include "node_keys.h"

#include <algorithm>
#include <initializer_list>

namespace {
// The digit at a 1-based position of a key, 0 when there is none.
int digitAt(const QString& sKey, int position) {
    // Position 0 or a position past the end gives 0, so no out-of-range read is made.
    if (position < 1 || sKey.size() < position)
        return 0;
    const QChar c = sKey.at(position - 1);
    // Any character that is not a digit also gives 0.
    return c.isDigit() ? c.digitValue() : 0;
}

// Three letters from the kinds given, then exactly digitCount ASCII digits.
bool hasForm(QStringView key, std::initializer_list<const char*> kinds, int digitCount) {
    // The length check comes first so that first(3) and sliced(3) stay in range; "MOD12" has
    // length 5 = 3 + 2.
    if (key.size() != 3 + digitCount)
        return false;
    const QStringView kind = key.first(3);
    if (std::none_of(kinds.begin(), kinds.end(), [kind](const char* k) { return kind == QLatin1String(k); }))
        return false;
    const QStringView digits = key.sliced(3);
    // Only ASCII '0' to '9' pass here, stricter than the isDigit test in digitAt.
    return std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}
} // namespace

namespace nodekeys {

QString portKey(int port) {
    // Port 3 gives slave (2 / 2 + 1) = 2 and module (2 % 2 + 1) = 1, so "21".
    return QString::number(slaveOfPort(port)) + QString::number(moduleOfPort(port));
}

int slaveOfKey(const QString& portKey) {
    return digitAt(portKey, 1);
}

int moduleOfKey(const QString& portKey) {
    return digitAt(portKey, 2);
}

bool isPortNodeKey(QStringView key) {
    return hasForm(key, {"MOD", "CDM", "ERR"}, 2);
}

bool isSimNodeKey(QStringView key) {
    return hasForm(key, {"SIM"}, 3);
}

bool isGroupNodeKey(QStringView key) {
    return hasForm(key, {"GRP"}, 2);
}

} // namespace nodekeys

int getNumPort(int x, int y, const QString& sKey) {
    if (!sKey.isEmpty()) {
        // When a key is given, the x and y arguments are ignored: for "MOD12", digit 4 is 1 and
        // digit 5 is 2, so portIndex(1, 2) = 2.
        x = digitAt(sKey, 4);
        y = digitAt(sKey, 5);
    }
    return portIndex(x, y);
}

QString getTextPort(const QString& sKey) {
    return QStringLiteral("Port ") + QString::number(getNumPort(0, 0, sKey));
}

QString PadText(const QString& text, int length, QChar fill, bool right) {
    // Text already at or over the length is returned unchanged and is never cut.
    if (text.size() >= length)
        return text;
    const QString padding(length - text.size(), fill);
    return right ? text + padding : padding + text;
}
