/*
 * Turns the fields of one record answer into the texts of a CdrRecord. recordFromFields checks the
 * address, ID and type byte, then decodes the type byte into port, SIM, direction and kind. It
 * also formats the three gateway times and converts the signal quality. The duration is taken from
 * two of the formatted time texts, which momentOf reads back into moments. The local helpers
 * accept only two ASCII digits per part, so bad input gives an empty date or a zero time rather
 * than an error. slotNumber and mcuAddress map between two-digit MCU addresses and slot numbers.
 */
#include "cdr_conversion.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

namespace cdrconv {

namespace {

// isDigit alone also accepts non-ASCII digits; the code point test keeps '0'..'9', which
// twoDigitValue relies on.
bool isTwoDigits(QStringView text) {
    return text.size() == 2 && text[0].isDigit() && text[1].isDigit() && text[0].unicode() < 128 &&
           text[1].unicode() < 128;
}

int twoDigitValue(QStringView text) {
    return (text[0].unicode() - '0') * 10 + (text[1].unicode() - '0');
}

// A date of year 2000 + yy from its three two-digit texts.
std::optional<QDate> dateOf(QStringView yy, QStringView mm, QStringView dd) {
    if (!isTwoDigits(yy) || !isTwoDigits(mm) || !isTwoDigits(dd))
        return std::nullopt;
    // yy "24" gives year 2024; QDate refuses month "13" or day "30" of month "02", which yields
    // nullopt.
    const QDate date(2000 + twoDigitValue(yy), twoDigitValue(mm), twoDigitValue(dd));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

std::optional<QTime> timeOf(QStringView hh, QStringView mm, QStringView ss) {
    if (!isTwoDigits(hh) || !isTwoDigits(mm) || !isTwoDigits(ss))
        return std::nullopt;
    const QTime time(twoDigitValue(hh), twoDigitValue(mm), twoDigitValue(ss));
    if (!time.isValid())
        return std::nullopt;
    return time;
}

// "01" gives "Su" and "07" gives "Sa"; any other text, such as "08", is returned unchanged.
QString weekdayText(QStringView ww) {
    static const char* const names[] = {"Su", "Mo", "Tu", "We", "Th", "Fr", "Sa"};
    if (isTwoDigits(ww)) {
        const int day = twoDigitValue(ww);
        if (day >= 1 && day <= 7)
            return QString::fromLatin1(names[day - 1]);
    }
    return ww.toString();
}

} // namespace

CallKind decodeTypeByte(int typeByte, int board, QChar mcuDigit) {
    static const char* const kinds[] = {"Voice", "Data", "Fax", "SMS"};
    CallKind kind;
    // The low three bits give the kind, and 0 or 5..7 leave it empty. Bits 3..5 give the SIM, bit
    // 6 the board's second port and bit 7 IN. For 201 on board 2, MCU "1", this gives Voice, SIM
    // "1", IN and port (2-1)*2+2 = 4.
    const int callType = typeByte & 0x07;
    if (callType >= 1 && callType <= 4)
        kind.TypeOfCall = QString::fromLatin1(kinds[callType - 1]);
    kind.sim = QString::number((typeByte >> 3) & 0x07);
    const bool second = (typeByte & 0x40) != 0;
    const int s = mcuDigit == u'1' ? (second ? 2 : 1) : (second ? 4 : 3);
    kind.port = QString::number((board - 1) * 2 + s);
    kind.Direction = (typeByte & 0x80) ? QStringLiteral("IN") : QStringLiteral("OUT");
    return kind;
}

QString rssiText(QStringView quality) {
    // The leading decimal number, 0 when there is none (an empty field reads as 0).
    long long value = 0;
    qsizetype i = 0;
    bool negative = false;
    // After trimming and an optional sign, digits are read until the first non-digit: "31" gives
    // 31*2-113 = "-51db", "" gives "-113db" and "-3" gives "-119db".
    const QStringView q = quality.trimmed();
    if (i < q.size() && (q[i] == u'-' || q[i] == u'+'))
        negative = q[i++] == u'-';
    for (; i < q.size() && q[i].unicode() >= '0' && q[i].unicode() <= '9' && value < 1000000; ++i)
        value = value * 10 + (q[i].unicode() - '0');
    if (negative)
        value = -value;
    return QString::number(value * 2 - 113) + QStringLiteral("db");
}

QString gatewayTime(QStringView raw, bool dayFirst) {
    // Fixed positions: seconds, minutes, hours, day, weekday and month occupy characters 0..11.
    // Too short a text gives empty parts, which fail the checks.
    const QStringView ss = raw.mid(0, 2), mi = raw.mid(2, 2), hh = raw.mid(4, 2), dd = raw.mid(6, 2),
                      ww = raw.mid(8, 2), mo = raw.mid(10, 2);
    // The year is always the last two characters, whatever the length.
    const QStringView yy = raw.size() >= 2 ? raw.right(2) : raw;
    QString date;
    if (dateOf(yy, mo, dd)) {
        const QString dash = QStringLiteral("-");
        date = dayFirst ? dd.toString() + dash + mo.toString() + dash + yy.toString()
                        : yy.toString() + dash + mo.toString() + dash + dd.toString();
    }
    // A bad time gives "00:00:00" with no weekday. A bad date leaves the date empty, so the result
    // starts with a space.
    QString time = QStringLiteral("00:00:00");
    if (timeOf(hh, mi, ss))
        time = hh.toString() + u':' + mi.toString() + u':' + ss.toString() + u' ' + weekdayText(ww);
    return date + u' ' + time;
}

std::optional<QDateTime> momentOf(const QString& text, bool dayFirst) {
    const QStringView t(text);
    // The length of at least 18 and the space at 17 require a weekday after the time. So "yy-mm-dd
    // 00:00:00", which has 17 characters, is refused, as is a text with an empty date.
    if (t.size() < 18 || t[2] != u'-' || t[5] != u'-' || t[8] != u' ' || t[11] != u':' || t[14] != u':' ||
        t[17] != u' ')
        return std::nullopt;
    // The day-first layout "dd-mm-yy" swaps which two-character part is read as year and which as
    // day.
    const auto date = dayFirst ? dateOf(t.mid(6, 2), t.mid(3, 2), t.mid(0, 2))
                               : dateOf(t.mid(0, 2), t.mid(3, 2), t.mid(6, 2));
    const auto time = timeOf(t.mid(9, 2), t.mid(12, 2), t.mid(15, 2));
    if (!date || !time)
        return std::nullopt;
    // UTC: a call length never depends on a daylight-saving change of this machine.
    return QDateTime(*date, *time, Qt::UTC);
}

QString duration(const QString& answerTime, const QString& disconnectTime, bool dayFirst) {
    const auto answered = momentOf(answerTime, dayFirst);
    const auto disconnected = momentOf(disconnectTime, dayFirst);
    if (!answered || !disconnected)
        return QStringLiteral("0");
    const qint64 s = answered->secsTo(*disconnected);
    if (s < 0)
        return QStringLiteral("0");
    // Under a minute the seconds follow "0.": 7 s gives "0.07" and 42 s gives "0.42".
    if (s / 60 == 0)
        return (s < 10 ? QStringLiteral("0.0") : QStringLiteral("0.")) + QString::number(s);
    const qint64 minutes = s / 60;
    // 125 s gives 2 minutes and 5 seconds, padded to "2.05".
    return QString::number(minutes) + u'.' +
           QStringLiteral("%1").arg(s - minutes * 60, 2, 10, QLatin1Char('0'));
}

int slotNumber(QStringView mcuAddress) {
    if (mcuAddress.size() != 2)
        return 0;
    const QChar b = mcuAddress[0], m = mcuAddress[1];
    if (b < u'1' || b > u'9' || m < u'0' || m > u'9')
        return 0;
    // The MCU digit is halved after adding 2: "21" gives (2-1)*2+1 = 3 and "23" gives (2-1)*2+2 =
    // 4, the slots mcuAddress maps back to "21" and "23".
    const int k = (m.unicode() - '0' + 2) / 2;
    return (b.unicode() - '0' - 1) * 2 + k;
}

QString mcuAddress(int slotNumber) {
    if (slotNumber % 2 != 0)
        return QString::number((slotNumber + 1) / 2) + u'1';
    return QString::number(slotNumber / 2) + u'3';
}

std::optional<CdrRecord> recordFromFields(const Fields& f, bool dayFirst) {
    // The end marker itself reads as empty text.
    const auto field = [&f](int i) -> QString {
        return f[std::size_t(i)] == kEndMarker ? QString() : f[std::size_t(i)];
    };
    // A field after the end marker is empty already; the marker itself is not a value.
    const QString address = field(0), id = field(2), type = field(3);
    // A valid address, a non-empty ID and a type of one to three characters are required.
    if (slotNumber(address) == 0 || id.isEmpty() || type.isEmpty() || type.size() > 3)
        return std::nullopt;
    int typeByte = 0;
    // Only ASCII digits are taken, so "+5" or " 5" is refused; three digits reach at most 999, and
    // anything above 254 is refused below.
    for (QChar c : type) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        typeByte = typeByte * 10 + (c.unicode() - '0');
    }
    if (typeByte > 254)
        return std::nullopt;
    CdrRecord r;
    // slotNumber has already checked both address characters, so the board digit converts
    // directly.
    const CallKind kind = decodeTypeByte(typeByte, address[0].unicode() - '0', address[1]);
    r[CdrRecord::port] = kind.port;
    r[CdrRecord::sim] = kind.sim;
    r[CdrRecord::Direction] = kind.Direction;
    r[CdrRecord::TypeOfCall] = kind.TypeOfCall;
    r[CdrRecord::SimID] = field(4);
    r[CdrRecord::Dialed_CLI] = field(5);
    r[CdrRecord::Calling_Redirect] = field(6);
    r[CdrRecord::OriginateTime] = gatewayTime(field(7), dayFirst);
    r[CdrRecord::AnswerTime] = gatewayTime(field(8), dayFirst);
    r[CdrRecord::DisconnectTime] = gatewayTime(field(9), dayFirst);
    // Duration reads the formatted AnswerTime and DisconnectTime texts, so it must be set after
    // both of them.
    r[CdrRecord::Duration] = duration(r[CdrRecord::AnswerTime], r[CdrRecord::DisconnectTime], dayFirst);
    r[CdrRecord::ClearCause] = field(10);
    r[CdrRecord::ReleaseCause] = field(11);
    r[CdrRecord::RSSI] = rssiText(field(12));
    r[CdrRecord::BCCH] = field(13);
    r[CdrRecord::OperatorID] = field(14);
    return r;
}

} // namespace cdrconv
