#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>

class Timer;
class TimerSource;

namespace gwsim {

// One call as the gateway records it.
struct SimCall {
    int port = 1;          // 1 or 2 (both modules share MCU "11")
    int sim = 0;           // 0..7
    bool incoming = false; // bit 7 of the type byte
    int callType = 1;      // 1 voice, 2 data, 3 fax, 4 SMS
    QString simId = QStringLiteral("89972012345678901234");
    QString dialed, calling;
    QDateTime originated, answered, disconnected; // answered null: never answered
    QString clearCause = QStringLiteral("16"), releaseCause = QStringLiteral("0");
    int signal = 20;
    QString bcch = QStringLiteral("62"), operatorId = QStringLiteral("42501");
};

// Misbehaviour of the CDR side, each for the next N occasions (counted down as used).
struct CdrFaults {
    int cutAfterDelete = 0;   // an acknowledgement deletes the record, then the link drops before "OK#"
    int loseOk = 0;           // an "OK#" is never sent
    int delayOkMs = 0;        // every "OK#" goes out this long after its acknowledgement
    int ignoreAcks = 0;       // an acknowledgement deletes nothing and gets no answer
    int repeatRecords = 0;    // a record answer is sent twice
    int repeatOks = 0;        // an "OK#" is sent twice
    int unaskedOks = 0;       // a record answer is followed by an "OK#" nobody asked for
    int countOffset = 0;      // every count answer is off by this many (may be negative)
    int malformedRecords = 0; // a record answer goes out garbled (the next request gets it right)
};

// The gateway's call record stores, one per MCU ("11" holds both modules'
// calls): counts, oldest record first, deletion on acknowledgement.
class CdrGateway : public QObject {
    Q_OBJECT
public:
    // What to do with one received R_CDR / C_CDR line.
    struct Reply {
        QStringList lines;     // sent at once
        QStringList lateLines; // sent after delayMs (the "OK#" when delayed)
        int delayMs = 0;
        bool cutLink = false; // drop the link after sending lines
    };

    CdrGateway(TimerSource& timers, std::function<QDateTime()> clock, QObject* parent = nullptr);
    ~CdrGateway() override;

    bool handles(const QString& line) const;
    Reply answer(const QString& line);

    CdrFaults& faults() { return m_faults; }
    void setFaults(const CdrFaults& faults) { m_faults = faults; }

    // Adds a record for a call; returns its ID.
    QString addCall(const SimCall& call, const QString& mcu = QStringLiteral("11"));
    // n realistic calls ending before the clock: both directions, every call type,
    // SIMs 0-3, both modules, unanswered calls, calls across midnight and a month end.
    void addSampleCalls(int n);
    // n sample calls whose record answers are longer than 260 characters (up to about 1,350):
    // numbers of a redirect chain and an operator name that run long.
    void addLongCalls(int n);
    // Adds a call each intervalMs, as if a call had just ended (0 stops).
    void startCalls(int intervalMs);
    int held(const QString& mcu = QStringLiteral("11")) const;
    // The record answers of every held record of an MCU, oldest first.
    QStringList heldRecords(const QString& mcu = QStringLiteral("11")) const;
    int acknowledged() const { return m_acknowledged; }

    // A gateway time string: seconds, minutes, hours, day, weekday (01 Sunday), month, year.
    static QString timeString(const QDateTime& moment);
    static QString recordAnswer(const QString& mcu, const QString& id, const QString& fields);

signals:
    void cutRequested();

private:
    struct Held {
        QString id;
        QString fields; // type byte and the eleven fields after it
    };
    static bool validMcu(QStringView mcu);

    TimerSource& m_timers;
    std::function<QDateTime()> m_clock;
    CdrFaults m_faults;
    std::map<QString, std::deque<Held>> m_stores;
    int m_nextId = 101;
    int m_acknowledged = 0;
    int m_sampleSeed = 0;
    std::unique_ptr<Timer> m_callTimer;
};

} // namespace gwsim
