/*
 * Builds the SIM statistics box from an A_STR answer's fields. Counts are read saturating at the
 * 64-bit maximum, and the ratio and average use 128-bit or remainder arithmetic so no input
 * overflows. updateSTR chooses the field positions by whether field 1 holds a SIM number, and sets
 * a title only in that case.
 */
#include "sim_statistics.h"

#include <limits>

namespace simstatistics {

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
const QString kCrLf = QStringLiteral("\r\n");

// A field the gateway did not send reads as empty, never as the end marker.
QString sent(const Fields& f, int i) {
    const QString& value = f.at(std::size_t(i));
    return value == kEndMarker ? QString() : value;
}

// Written by hand since QString::number takes no __int128; digits are prepended from the lowest.
QString decimal(__int128 value) {
    if (value == 0)
        return QStringLiteral("0");
    const bool negative = value < 0;
    if (negative)
        value = -value;
    QString digits;
    while (value > 0) {
        digits.prepend(QLatin1Char(char('0' + int(value % 10))));
        value /= 10;
    }
    return negative ? QLatin1Char('-') + digits : digits;
}

QString twoDigits(qint64 value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

bool isSimNumber(const QString& text) {
    // Only "1" to "4" count as a SIM number.
    return text.size() == 1 && text[0] >= QLatin1Char('1') && text[0] <= QLatin1Char('4');
}

} // namespace

// Stops at the first non-digit, so "12ab" reads 12 and "-5" reads 0; the check before multiplying
// returns the maximum instead of overflowing.
qint64 countOf(QStringView text) {
    text = text.trimmed();
    qint64 value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        const int digit = c.unicode() - '0';
        if (value > (kMax - digit) / 10)
            return kMax;
        value = value * 10 + digit;
    }
    return value;
}

QString asrLine(qint64 dialed, qint64 success) {
    if (dialed <= 0)
        return QStringLiteral("ASR : 0 %");
    // The ratio cut after its second decimal, times 100: floor(100 s / d).
    const __int128 percent = __int128(success) * 100 / dialed;
    // With 2 of 3 calls successful, 200 / 3 = 66 gives "ASR : 66 %"; the 128-bit product keeps
    // success * 100 from overflowing.
    return QStringLiteral("ASR : ") + decimal(percent) + QStringLiteral(" %");
}

qint64 talkSeconds(const QString& talkTime) {
    if (talkTime.size() < 3)
        return 0;
    // "125:07" gives 125 * 60 + 7 = 7507; the character before the last two is skipped, and the
    // 128-bit total is capped at the qint64 maximum.
    const __int128 total = __int128(countOf(QStringView(talkTime).first(talkTime.size() - 3))) * 60 +
                           countOf(QStringView(talkTime).last(2));
    return total > kMax ? kMax : qint64(total);
}

QString FormatStatNumber(qint64 minutes, qint64 seconds) {
    if (minutes == 0 && seconds == 0)
        return QStringLiteral("0 Minutes ");
    return twoDigits(minutes) + QStringLiteral(" Minutes ") + twoDigits(seconds) +
           QStringLiteral(" Seconds ");
}

QString acdLine(const QString& talkTime, qint64 success) {
    if (success <= 0)
        return QStringLiteral("ACD : 0 Minutes");
    const qint64 total = talkSeconds(talkTime);
    // 7507 seconds over 2 calls: 3753 rest 1, an exact half with 3753 odd, so 3754, written "ACD :
    // 62 Minutes 34 Seconds ".
    qint64 average = total / success;
    const qint64 rest = total % success;
    // Halves go to the even neighbour; compare 2 * rest with success without overflow.
    if (rest > success - rest || (rest == success - rest && average % 2 != 0))
        ++average;
    return QStringLiteral("ACD : ") + FormatStatNumber(average / 60, average % 60);
}

Report updateSTR(const Fields& arrData) {
    Report report;
    const QString sim = sent(arrData, 1);
    // Without a SIM number the counts move one field to the left.
    const int first = isSimNumber(sim) ? 2 : 1;
    const QString talk = sent(arrData, first);
    const qint64 dialed = countOf(sent(arrData, first + 1));
    const qint64 success = countOf(sent(arrData, first + 2));
    report.text = QStringLiteral("Minutes of the conversation : ") + talk + kCrLf;
    report.text += QStringLiteral("Number dialed calls : ") + QString::number(dialed) + kCrLf;
    report.text += QStringLiteral("Number success calls : ") + QString::number(success) + kCrLf;
    report.text += asrLine(dialed, success) + kCrLf;
    report.text += acdLine(talk, success) + kCrLf;
    // The SIM ID is field 6 in either layout.
    report.text += QStringLiteral("SIM ID : ") + sent(arrData, 6) + kCrLf;
    if (isSimNumber(sim)) {
        const QString address = sent(arrData, 0);
        if (address.size() >= 2 && address[0].isDigit() && address[1].isDigit() &&
            address[0].unicode() < 128 && address[1].unicode() < 128) {
            // Two ASCII digits give the port: "12" gives (1 - 1) * 2 + 2 = 2; isDigit also accepts
            // non-ASCII digits, hence the check. Otherwise the title stays unset.
            const int port = (address[0].digitValue() - 1) * 2 + address[1].digitValue();
            report.title = QStringLiteral("Statistics for sim : ") + sim + QStringLiteral(" ,Port : ") +
                           QString::number(port);
        }
    }
    return report;
}

} // namespace simstatistics
