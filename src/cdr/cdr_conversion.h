#pragma once

#include "cdr/cdr_record.h"
#include "link/message_grammar.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// The conversions of a record answer's fields into the texts of a CdrRecord.
// Pure functions: no state, no clock, no settings beyond what is passed in.
namespace cdrconv {

struct CallKind {
    QString port, sim, Direction, TypeOfCall;
};

// The type byte (0..254) of a record answer for the MCU of board b (1..9) and
// MCU digit m ("1" first MCU, any other digit the second).
CallKind decodeTypeByte(int typeByte, int board, QChar mcuDigit);

// Signal quality 0..31 as dBm with the unit: 20 gives "-73db".
QString rssiText(QStringView quality);

// A gateway time string (seconds, minutes, hours, day, weekday, month and
// two-digit year, two digits each) as "yy-mm-dd hh:mm:ss ww", or day first
// when dayFirst is set. An impossible date leaves the date part empty; an
// impossible time of day becomes "00:00:00" without the weekday.
QString gatewayTime(QStringView raw, bool dayFirst);

// A text made by gatewayTime back to a moment (UTC, as the gateway's clock read); only a text with a
// date, a real time and the weekday after it is complete.
std::optional<QDateTime> momentOf(const QString& text, bool dayFirst);

// Call length from the answer and disconnect texts made by gatewayTime:
// "m.ss" ("2.05"), "0.0s"/"0.ss" below a minute, and "0" when either text is
// not a complete date and time or the disconnect comes before the answer.
QString duration(const QString& answerTime, const QString& disconnectTime, bool dayFirst);

// An MCU address of two digits (board "1".."9", MCU digit) as its slot
// number 1..18, or 0 when it is not such an address.
int slotNumber(QStringView mcuAddress);
// The address of slot number n: board (n + 1) / 2 with MCU "1" for odd n, n / 2 with "3" for even n.
QString mcuAddress(int slotNumber);

// The record of a record answer ("A_CDR" b m ",1," id, type, ...), or nothing
// when its type byte is not a whole number 0..254 or its ID is empty. Missing
// trailing fields are empty texts.
std::optional<CdrRecord> recordFromFields(const Fields& fields, bool dayFirst);

} // namespace cdrconv
