#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// How the console's own views (statistics, alarms, timelines, the write journal, the collector's status)
// write dates. The gateway's texts keep their own fixed formats; these views follow the one date-order
// setting (CDRConfig's DateFormat: "0" year first, any other number day first) and always write four-digit
// years.
namespace datedisplay {

enum class DateOrder { YearFirst, DayFirst };

// "0", "", or anything not starting with a non-zero number: year first.
DateOrder orderOf(const QString& dateFormatSetting);

// The QDate/QDateTime format of a day: "yyyy-MM-dd" or "dd-MM-yyyy".
QString dayFormat(DateOrder order);
// The day and month only, in the same order ("MM-dd" or "dd-MM"): for chart labels too narrow for a
// whole date, where the year stands nearby.
QString dayMonthFormat(DateOrder order);

QString day(const QDate& date, DateOrder order);
// The day followed by "HH:mm:ss" (or "HH:mm" when withSeconds is false), in the moment's own time zone.
QString moment(const QDateTime& when, DateOrder order, bool withSeconds = true);

} // namespace datedisplay
