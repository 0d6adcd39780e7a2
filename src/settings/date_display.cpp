/*
 * Turns the DateFormat setting into a day order and builds the Qt format strings the views use to
 * write days and moments.
 */
#include "date_display.h"

namespace datedisplay {

DateOrder orderOf(const QString& dateFormatSetting) {
    bool ok = false;
    const long long value = dateFormatSetting.trimmed().toLongLong(&ok);
    // Surrounding white space is ignored, so " 2 " and "-1" give day first, while "abc" gives year
    // first.
    return ok && value != 0 ? DateOrder::DayFirst : DateOrder::YearFirst;
}

QString dayFormat(DateOrder order) {
    return order == DateOrder::DayFirst ? QStringLiteral("dd-MM-yyyy") : QStringLiteral("yyyy-MM-dd");
}

QString dayMonthFormat(DateOrder order) {
    return order == DateOrder::DayFirst ? QStringLiteral("dd-MM") : QStringLiteral("MM-dd");
}

QString day(const QDate& date, DateOrder order) {
    return date.toString(dayFormat(order));
}

QString moment(const QDateTime& when, DateOrder order, bool withSeconds) {
    // The leading space separates the time from the day, giving for example "dd-MM-yyyy HH:mm".
    const QString time = withSeconds ? QStringLiteral(" HH:mm:ss") : QStringLiteral(" HH:mm");
    return when.toString(dayFormat(order) + time);
}

} // namespace datedisplay
