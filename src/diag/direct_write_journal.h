#pragma once

#include "link/gateway_line.h"
#include "write_journal_store.h"

#include <QObject>
#include <deque>
#include <memory>

class Timer;
class TimerSource;

// The journal of what is sent to the gateway outside the write queue: the
// monitor's port and B-channel switches, module and statistics resets, cell
// selection and DTMF digits, the debug page's SEND and Binary and a forwarding
// peer's lines. Which of them are noted the link decides (gatewayline). Each is
// noted before it goes out (what cannot be noted is not sent). The gateway
// answers one line at a time, so an acknowledgement no write batch claims
// settles the oldest entry still waiting; the oldest entry unanswered kAnswerMs
// after it became the oldest reads "no answer", and one still waiting when the
// link closes "abandoned by a disconnect".
class DirectWriteJournal : public QObject {
    Q_OBJECT
public:
    static constexpr int kAnswerMs = 3000;

    DirectWriteJournal(WriteJournalStore& store, TimerSource& timers, QObject* parent = nullptr);
    ~DirectWriteJournal() override;

    // What the journal calls a line by its path and code: "Debug SEND", "Port enable", "DTMF" ...
    static QString captionFor(const QString& noted, SendPath path);

    // Notes what the link is about to send (the journal's text of it, gatewayline::journalText);
    // false when it cannot be noted (then it is not sent).
    bool lineSending(const QString& noted, SendPath path);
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
