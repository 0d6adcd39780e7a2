#pragma once

#include "write_journal_store.h"

#include <QObject>
#include <deque>
#include <memory>

class Timer;
class TimerSource;

// The journal of command lines sent outside the write queue: the monitor's
// port and B-channel switches, module and statistics resets, cell selection
// and DTMF digits, the debug page's SEND and a forwarding peer's lines. Each
// is noted before it goes out (a line that cannot be noted is not sent). The
// gateway answers one line at a time, so an acknowledgement no write batch
// claims settles the oldest line still waiting; the oldest line unanswered
// kAnswerMs after it became the oldest reads "no answer", and one still
// waiting when the link closes "abandoned by a disconnect". Call record acknowledgements (C_CDR) are not
// noted: the call record store keeps its own account of each, and a download
// would bury the operator's writes under thousands of them.
class DirectWriteJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerMs = 3000;

    DirectWriteJournal(WriteJournalStore& store, TimerSource& timers, QObject* parent = nullptr);
    ~DirectWriteJournal() override;

    // Whether a line sent outside the write queue is noted.
    static bool isNoted(const QString& line);
    // What the journal calls a line sent by hand or by the monitor: "Port enable", "DTMF" ...
    static QString captionFor(const QString& line);

    // Notes the line before it is sent; false when it cannot be noted (then it is not sent).
    bool lineSending(const QString& line, const QString& caption);
    // An acknowledgement that no write batch claimed.
    void acknowledged(bool isOK);
    // The link is gone: the lines still waiting get no answer any more.
    void linkClosed();
    int waitingCount() const { return int(m_waiting.size()); }

signals:
    // A line was not sent because the journal could not note it (told once until it can again).
    void lineRefused(const QString& text);

private:
    void settleOldest(WriteJournal::Outcome outcome);

    WriteJournalStore& m_store;
    std::unique_ptr<Timer> m_timer;
    std::deque<qint64> m_waiting; // journal entries, oldest first
    bool m_told = false;
};
