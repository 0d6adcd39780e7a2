#pragma once

#include <QString>
#include <QtGlobal>

// Where the write queue notes every line it writes to the gateway and what
// became of it. A line is noted before it is sent; a line that cannot be noted
// is not sent. Each noted line gets its outcome once, when it is known; a line
// whose outcome never came (the program ended between send and answer) keeps
// none.
class WriteJournal {
public:
    // The fate of a noted line. The numbers are stored: never renumber.
    enum class Outcome : int {
        Confirmed = 1, // the gateway confirmed it
        Refused = 2,   // the gateway refused it; the operator sent it again (a new entry)
        NoAnswer = 3,  // no confirmation in time; the operator sent it again (a new entry)
        Ignored = 4,   // it failed and the operator skipped it (Ignore)
        Aborted = 5,   // it failed and the operator abandoned the batch (Abort, or Cancel on the last line)
        Disconnected = 6, // the link closed (or the write was stopped) before its outcome came
        Replaced = 7,     // a new batch replaced the one it belonged to before its outcome came
    };
    // What the gateway did with a line that failed, noted when the operator is asked.
    enum class Failure : int {
        Refused = 2,
        NoAnswer = 3,
    };
    using EntryId = qint64;

    virtual ~WriteJournal() = default;
    // Notes the line before it is sent; 0 when it could not be noted (then it must not be sent).
    virtual EntryId lineSending(const QString& line, const QString& caption) = 0;
    // The line failed; the operator is being asked what to do.
    virtual void lineFailed(EntryId id, Failure failure) = 0;
    // The line's outcome; a second outcome for the same entry changes nothing.
    virtual void lineSettled(EntryId id, Outcome outcome) = 0;
    // Why the last line could not be noted, in the operator's words (file and reason).
    virtual QString unavailableText() const = 0;
};
