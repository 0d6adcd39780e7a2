#pragma once

#include "link/message_grammar.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// The SIM statistics answer turned into the text of the monitor's statistics
// box, with the answer-seizure ratio and the average call duration computed
// here in exact integer arithmetic.
namespace simstatistics {

struct Report {
    QString text;                 // six lines, each ending in CR LF
    std::optional<QString> title; // the box title; none keeps the last one
};

// The text and title of one "A_STR" answer. Every line is built on its own: a
// field that cannot be read leaves its part empty or 0.
Report updateSTR(const Fields& arrData);

// A count as the statistics read it: the leading decimal digits, 0 when there
// are none (also for a sign), saturating at the largest 64-bit value.
qint64 countOf(QStringView text);

// "ASR : " + floor(100 * s / d) + " %"; "ASR : 0 %" when nothing was dialled.
QString asrLine(qint64 dialed, qint64 success);
// "ACD : " + the average talk time per successful call, rounded to whole
// seconds with halves to the even neighbour; "ACD : 0 Minutes" without success.
QString acdLine(const QString& talkTime, qint64 success);
// The talk time "MMMMM:SS" in seconds (minutes before the last three
// characters, seconds in the last two); 0 when shorter than three characters.
qint64 talkSeconds(const QString& talkTime);
// "0 Minutes " or "MM Minutes SS Seconds " (two digits at least).
QString FormatStatNumber(qint64 minutes, qint64 seconds);

} // namespace simstatistics
