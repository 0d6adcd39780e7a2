#pragma once

#include "isdn_settings.h"
#include "seams/prompter.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <array>
#include <optional>

// Setting the gateway's clock from the page's date and time pickers, and
// comparing the gateway's clock with the computer's.
namespace clockcommand {

// Weekday list position of a date: 0 = Sunday ... 6 = Saturday.
int weekdayPosition(const QDate& date);
const QStringList& weekdayTexts();

// "C_CLK" day, month, two-digit year, weekday 1..7, hour, minute. The weekday
// is always the picked date's own; a date outside 2000..2099 or an invalid
// date or time is refused with a message.
isdn::Composed compose(const QDate& date, const QTime& time);

// The date for the picker from a clock answer's day, month and two-digit
// year; nothing when the day or month is zero or the date does not exist.
std::optional<QDate> pickerDate(const QString& day, const QString& month, const QString& year);

// The gateway's time from the clock texts (day, month, two-digit year,
// weekday, hour, minute, second); invalid when they do not make one.
QDateTime gatewayTime(const std::array<QString, 7>& texts);

// How far the gateway's clock is from the computer's, to the minute the gateway
// reads, e.g. "gateway is 3 min behind"; empty when the gateway time is unknown.
QString offsetText(const QDateTime& gateway, const QDateTime& computer);

// How far setting the clock to "to" moves it from "from", to the nearest
// minute, e.g. "7 min forward"; "not at all" when they agree to the minute.
QString shiftText(const QDateTime& from, const QDateTime& to);

// The one question of "Set System Time": the exact date and time it sets and
// how far that is from the gateway's clock now (gatewayNow invalid: the
// gateway's clock was not read on this connection).
Prompt setTimeQuestion(const QDateTime& wanted, const QDateTime& gatewayNow);

} // namespace clockcommand
