#pragma once

#include "model/write_journal.h"
#include "seams/prompter.h"

#include <QObject>
#include <QString>
#include <vector>

class CSpooling;
class StatusProgress;

// The write queue: command lines ("C_" lines) sent one at a time, each
// confirmed by the gateway before the next, paced by the status bar's write
// clock. A refused or unconfirmed line asks the operator to retry, skip or
// abandon. Every confirmed line is analysed as if the gateway had answered it,
// so the console's image follows its own writes. With a journal, every line
// is noted there before it goes out, and its outcome once it is known; a line
// the journal cannot note is not sent, and the batch stops with a message.
class WriteQueue : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString command; // the complete "C_" line
        QString caption; // "Port 1", "Port 1 Sim 2", "ISDN" ...
    };
    static constexpr int kDefaultBudgetMs = 3000;
    static constexpr int kConfirmedStepMs = 10;

    WriteQueue(CSpooling& spool, StatusProgress& progress, Prompter& prompter, QObject* parent = nullptr);

    // The journal every line goes through (none: lines are sent unnoted). It must outlive the queue's use.
    void setJournal(WriteJournal* journal) { m_journal = journal; }

    // Starts a batch; an empty batch does nothing (the caller shows its own message).
    // A batch still running, or its open question, is ended first without a word.
    void start(std::vector<Entry> entries, int budgetMs = kDefaultBudgetMs);
    // The command-file loader's batch: the status bar's progress runs with the
    // key "file" (g_FILE_LOAD) and timePerLineMs per line.
    void startFileLoad(std::vector<Entry> entries, int timePerLineMs);
    // True while a confirmed line is being analysed as if answered.
    bool isReplaying() const { return m_replaying; }
    // Ends the batch quietly (the link is gone): no further line, question or message.
    // The line in flight is journaled as abandoned by a disconnect.
    void cancel();
    // Ends a running batch as cancel() does and says, in one line, how far it came
    // (cause: "the lost connection", "the disconnect"); empty when none ran.
    QString interrupt(const QString& cause);
    bool isRunning() const { return m_running; }
    void WriteStep();
    // The gateway's acknowledgement of the line in flight ("OK", "ERROR", or an
    // alarm carrying one). This queue is the only place acknowledgements go.
    void acknowledge(bool isOK);

signals:
    // An acknowledgement arrived while no batch runs: it answers a line sent outside the queue.
    void unclaimedAcknowledgement(bool isOK);

public:
    const std::vector<Entry>& entries() const { return m_entries; }
    int index() const { return m_index; }
    bool writeOk() const { return m_writeOk; }
    bool writeError() const { return m_writeError; }
    QString failures() const { return m_failures; }
    bool isQuestionOpen() const { return m_questionOpen; }

private:
    void onStep(int tCode);
    void finishBatch();
    void askAboutFailure();
    void moveToNext();
    void abandon();
    // Notes the current line in the journal and sends it; false (nothing sent) when it cannot be noted.
    bool sendCurrent();
    void cancelWith(WriteJournal::Outcome outcome);
    // The journal's outcome of the line in flight, once.
    void settle(WriteJournal::Outcome outcome);
    // The journal cannot note the current line: the batch stops and the operator is told.
    void stopForJournal(bool started);
    void begin(std::vector<Entry> entries, int budgetMs, const QString& key, const QString& panelPrefix);
    const Entry& current() const { return m_entries[std::size_t(m_index)]; }

    CSpooling& m_spool;
    StatusProgress& m_progress;
    Prompter& m_prompter;
    std::vector<Entry> m_entries;
    int m_index = 0;
    bool m_writeOk = false;
    bool m_writeError = false;
    bool m_running = false;
    bool m_replaying = false;
    // Counts batches, so the answer to a question of an earlier batch changes nothing.
    quint64 m_batch = 0;
    bool m_questionOpen = false;
    Prompter::Ticket m_question = 0;
    QString m_failures;
    WriteJournal* m_journal = nullptr;
    // The journal entry of the line in flight (0: none), and how it failed once the operator is asked.
    WriteJournal::EntryId m_openEntry = 0;
    WriteJournal::Failure m_openFailure = WriteJournal::Failure::NoAnswer;
    // While the write clock is (re)started for a new batch, its end of the old write is not this batch's.
    bool m_starting = false;
};
