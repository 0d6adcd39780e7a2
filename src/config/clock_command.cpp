/*
 * Builds the "C_CLK" line that sets the gateway's clock from a picked date and time, and turns the
 * gateway's clock answer back into a date and time. It also writes the text that compares the
 * gateway's clock with the computer's. Both clocks are compared as plain wall-clock readings
 * marked UTC, so time zones never shift the result. The weekday list position serves both the
 * command's weekday field and the question's weekday name.
 */
#include "clock_command.h"

#include "link/message_grammar.h"

#include <cstdlib>

namespace clockcommand {

namespace {

QString two(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// QChar::isDigit also accepts non-ASCII digits, so the code check keeps only '0'-'9'; empty text
// is refused.
bool isDigits(const QString& text) {
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (!c.isDigit() || c.unicode() > 0x7f)
            return false;
    return true;
}

} // namespace

int weekdayPosition(const QDate& date) {
    // Qt numbers Sunday 7, so % 7 makes it 0 while Monday..Saturday keep 1..6.
    return date.dayOfWeek() % 7; // Qt: Monday 1 ... Sunday 7
}

const QStringList& weekdayTexts() {
    static const QStringList list{"Sunday ",   "Monday ", "Tuesday ", "Wednesday ",
                                  "Thursday ", "Friday ", "Saturday "};
    return list;
}

isdn::Composed compose(const QDate& date, const QTime& time) {
    const QString title = QStringLiteral("Palvex message");
    if (!date.isValid() || date.year() < 2000 || date.year() > 2099)
        return isdn::Composed::failed(
            title, QStringLiteral("The date have to be between 01/01/2000 and 31/12/2099"));
    if (!time.isValid())
        return isdn::Composed::failed(title, QStringLiteral("The time is not valid"));
    // Example: 14:07 on a Sunday, day 5, month 3 of a year ending in 23 gives
    // "C_CLK05,03,23,1,14,07", with the weekday position 0 sent as 1.
    const QString line = QStringLiteral("C_CLK") + two(date.day()) + QLatin1Char(',') + two(date.month()) +
                         QLatin1Char(',') + two(date.year() % 100) + QLatin1Char(',') +
                         QString::number(weekdayPosition(date) + 1) + QLatin1Char(',') + two(time.hour()) +
                         QLatin1Char(',') + two(time.minute());
    return {line, {}, {}, {}};
}

std::optional<QDate> pickerDate(const QString& day, const QString& month, const QString& year) {
    const long long d = leadingNumber(day);
    const long long m = leadingNumber(month);
    const long long y = leadingNumber(year);
    // A year the answer did not carry would read as 2000.
    if (d == 0 || m == 0 || year.isEmpty() || y < 0 || y > 99)
        return std::nullopt;
    // The two-digit year always maps into 2000..2099, the range compose accepts.
    const QDate date(2000 + int(y), int(m), int(d));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

QDateTime gatewayTime(const std::array<QString, 7>& texts) {
    // Index 3, the weekday, is neither checked nor used; the weekday follows from the date itself.
    for (int i : {0, 1, 2, 4, 5, 6})
        if (!isDigits(texts[std::size_t(i)]))
            return {};
    const auto date = pickerDate(texts[0], texts[1], texts[2]);
    if (!date)
        return {};
    // Unlike compose, the answer carries seconds, and they are kept.
    const QTime time(texts[4].toInt(), texts[5].toInt(), texts[6].toInt());
    if (!time.isValid())
        return {};
    return QDateTime(*date, time, Qt::UTC);
}

namespace {

// "1 d 2 h 3 min 4 s" for a number of seconds, leaving out the zero parts.
QString durationText(qint64 seconds) {
    QStringList parts;
    const qint64 days = seconds / 86400;
    const qint64 hours = seconds / 3600 % 24;
    const qint64 minutes = seconds / 60 % 60;
    const qint64 secs = seconds % 60;
    if (days > 0)
        parts << QStringLiteral("%1 d").arg(days);
    if (hours > 0)
        parts << QStringLiteral("%1 h").arg(hours);
    if (minutes > 0)
        parts << QStringLiteral("%1 min").arg(minutes);
    if (secs > 0)
        parts << QStringLiteral("%1 s").arg(secs);
    return parts.join(QLatin1Char(' '));
}

// Seconds rounded to whole minutes, the gateway clock's own resolution.
qint64 roundedToMinutes(qint64 seconds) {
    // Rounds half away from zero: 89 s gives 60, 90 s gives 120, and -90 s gives -120.
    return (seconds < 0 ? -1 : 1) * ((std::abs(seconds) + 30) / 60 * 60);
}

// Both are wall-clock readings: compare them as such, whatever the time zones.
QDateTime wall(const QDateTime& t) {
    return QDateTime(t.date(), t.time(), Qt::UTC);
}

} // namespace

QString shiftText(const QDateTime& from, const QDateTime& to) {
    // Example: from 10:00 to 10:07:40 is 460 s, which rounds to 480 and reads "8 min forward".
    const qint64 seconds = roundedToMinutes(wall(from).secsTo(wall(to)));
    if (seconds == 0)
        return QStringLiteral("not at all");
    return durationText(seconds < 0 ? -seconds : seconds) +
           (seconds < 0 ? QStringLiteral(" back") : QStringLiteral(" forward"));
}

Prompt setTimeQuestion(const QDateTime& wanted, const QDateTime& gatewayNow) {
    const QString format = QStringLiteral("dd/MM/yyyy HH:mm");
    QString text = QStringLiteral("Set the gateway's clock to ") +
                   weekdayTexts().value(weekdayPosition(wanted.date())) + wanted.toString(format) +
                   QStringLiteral("?") + QLatin1Char('\n');
    if (gatewayNow.isValid())
        text += QStringLiteral("The gateway's clock reads about ") + gatewayNow.toString(format) +
                QStringLiteral(" now: this moves it ") + shiftText(gatewayNow, wanted) + QLatin1Char('.');
    else
        text += QStringLiteral("The gateway's clock has not been read on this connection.");
    return Prompt::yesNo(QStringLiteral("Set System Time"), text, Prompt::Icon::Question);
}

QString offsetText(const QDateTime& gateway, const QDateTime& computer) {
    if (!gateway.isValid() || !computer.isValid())
        return {};
    // The gateway's clock answers to the minute: its true time lies up to 59 s past the reading.
    const qint64 earliest = wall(computer).secsTo(wall(gateway));
    const qint64 latest = earliest + 59;
    // The clocks agree when the computer's time falls inside the minute the gateway reported.
    if (earliest <= 0 && latest >= 0)
        return QStringLiteral("gateway and computer clocks agree to the minute");
    // Continuing the example: -200 + 29 = -171, which rounds to -180 and reads "gateway is 3 min
    // behind".
    const qint64 seconds = roundedToMinutes(earliest + 29); // the middle of what it may be
    const bool behind = seconds < 0;
    return QStringLiteral("gateway is ") + durationText(behind ? -seconds : seconds) +
           (behind ? QStringLiteral(" behind") : QStringLiteral(" ahead"));
}

} // namespace clockcommand
