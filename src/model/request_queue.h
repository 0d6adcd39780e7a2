#pragma once

#include "seams/prompter.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class CSpooling;
class QueueProgressClock;

// The request queue: read requests ("R_" lines) sent one at a time, each
// answered before the next, paced by the loading bar's clock with retries.
// While a read runs the main window is disabled and the loading bar shown.
class RequestQueue : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString command; // "R_" + code and address, e.g. R_MOD11
        QString caption; // what the loading bar shows, e.g. "Port 1"
        int tries = 0;
    };
    static constexpr int kRefreshBudgetMs = 1000;
    static constexpr int kAutomaticBudgetMs = 500;
    static constexpr int kAnswerTickMs = 2;
    static constexpr int kMaxTries = 3;

    RequestQueue(CSpooling& spool, QueueProgressClock& loadingBar, Prompter& prompter,
                 QObject* parent = nullptr);

    // The read request of a port or SIM node ("R_" + node key), composed by the
    // field-safe builder; nothing for a key that is not a port or SIM key.
    static std::optional<QString> readRequest(const QString& nodeKey);
    // One read of a tree node (its read request, captioned with its port).
    // False, and nothing is sent, when the key is not a port or SIM key.
    bool startSingleRead(const QString& nodeKey, int budgetMs);
    // Several reads; the first entry's tries start at 2. A read still running,
    // or its open question, is ended first without a word. A batch holding a
    // request that is not field-safe (a ",", a control character) is refused
    // whole: false, nothing is sent and a read still running goes on.
    bool start(std::vector<Entry> entries, int budgetMs);
    // Ends the read quietly (the link is gone): the window is enabled again,
    // the loading bar's clock stops, no request or message follows.
    void cancel();
    // Ends a running read as cancel() does and says, in one line, what became of
    // it (cause: "the lost connection", "the disconnect"); empty when none ran.
    QString interrupt(const QString& cause);

    void RequestStep();
    bool isRunning() const;
    const std::vector<Entry>& entries() const { return m_entries; }
    int index() const { return m_index; }
    bool answerFlag() const { return m_answered; }
    QString currentCommand() const;

signals:
    // false: a read runs (show the loading bar, disable the window); true: it has ended.
    void formEnableRequested(bool enable);
    // The read has ended on a request of this kind: show what was read.
    void showPortRequested(const QString& address);
    void showSimRequested(const QString& address);
    void showIsdnRequested();
    void showAllocationRequested();

private:
    void onLineAnalysed(const QString& line);
    void onStep(int code);
    void onEnd(int code);
    void formEnable(bool enable);
    void sendCurrent();
    void giveUp();
    void askToContinue();
    void updateBarText();

    CSpooling& m_spool;
    QueueProgressClock& m_bar;
    Prompter& m_prompter;
    std::vector<Entry> m_entries;
    int m_index = 0;
    bool m_answered = false;
    Prompter::Ticket m_question = 0; // the open "continue?" question, 0 when none
};
