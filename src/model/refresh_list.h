#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <vector>

class CSpooling;
class QueueProgressClock;

// The monitor's refresh list: one "R_STS" request per port, paced by the
// monitor bar's clock. An unanswered port is skipped without retry.
class RefreshList : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString command; // "R_STS" + slave digit + module digit
        QString caption; // "Get data from port " + port number
    };
    static constexpr int kBudgetMs = 300;
    static constexpr int kAnswerTickMs = 2;

    RefreshList(CSpooling& spool, QueueProgressClock& monitorBar, QObject* parent = nullptr);

    // Requests the status of every port key ("11", "12").
    void start(const QStringList& portKeys);
    void RefreshStep();
    // Ends the walk quietly (the link is gone).
    void cancel();
    // An "A_STS" or "ERROR" arrived: the current step ends quickly.
    void statusAnswered();

    const std::vector<Entry>& entries() const { return m_entries; }
    int index() const { return m_index; }
    bool statusAnswerFlag() const { return m_answered; }

private:
    void sendCurrent();
    void finish();

    CSpooling& m_spool;
    QueueProgressClock& m_bar;
    std::vector<Entry> m_entries;
    int m_index = 0;
    bool m_answered = false;
};
