#pragma once

#include "monitor/monitor_history.h"
#include "monitor/port_timeline_sample.h"
#include "settings/date_display.h"
#include "settings/monitor_history_settings.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <vector>

class StatusModel;
class Timer;
class TimerSource;
class TonePlayer;

// The working time of the no-call rule: the windows of the days it names, in a time zone.
class WorkingTime {
public:
    WorkingTime() = default;
    WorkingTime(int startMinutes, int endMinutes, const QString& days, const QTimeZone& zone);
    // Milliseconds of working time between two moments (ms since the epoch).
    qint64 between(qint64 from, qint64 to) const;
    // The moment at which `need` milliseconds of working time have passed since `from`; -1 when that
    // never happens (no working day).
    qint64 deadline(qint64 from, qint64 need) const;

private:
    // The working windows that overlap the day that begins at local midnight `day`.
    std::vector<std::pair<qint64, qint64>> windowsOf(const QDate& day) const;

    int m_start = 0;
    int m_end = 24 * 60;
    QString m_days = QStringLiteral("1234567");
    QTimeZone m_zone = QTimeZone::systemTimeZone();
};

// The alarms of the monitor: rules the operator set (Setting.xml, section
// "Alarms") checked against the ports' live status and the calls stored from
// the gateway. A SIM's answer rate is judged over its last N calls in the order
// they were made (their originate time), whatever order the records arrive in;
// the records of a download are judged once, when it ends, so a backlog raises
// or clears an alarm at most once. An alarm is raised the moment its condition has held long
// enough (each rule's deadline has its own timer, so simulated time raises it
// exactly) and ends by itself the moment the condition clears. Each alarm is
// recorded with its start and end in the gateway's history file, and may play
// a tone when it is raised.
class AlarmMonitor : public QObject {
    Q_OBJECT
public:
    static constexpr int kPorts = 2;
    enum class Kind { LowAnswerRate, Unregistered, NoCalls };

    struct Alarm {
        Kind kind = Kind::Unregistered;
        int port = 0;
        int sim = 0; // the SIM of a low answer rate as the call records number it (0 first), else 0
        qint64 started = 0;
        QString text;
        qint64 recordId = 0; // its row in the history file, 0 when not written
    };

    struct Parts {
        StatusModel& status;
        TimerSource& timers;
        TonePlayer& tones;
        std::function<qint64()> now; // ms since the epoch
    };

    explicit AlarmMonitor(Parts parts, QObject* parent = nullptr);
    ~AlarmMonitor() override;

    void setClock(std::function<qint64()> now) { m_now = std::move(now); }
    void setTonePlayer(TonePlayer& tones) { m_tones = &tones; }
    void setRules(const AlarmRules& rules);
    const AlarmRules& rules() const { return m_rules; }
    // The zone of the working time (the computer's by default).
    void setTimeZone(const QTimeZone& zone);
    // How the alarms' views write dates (the console's date-order setting).
    void setDateOrder(datedisplay::DateOrder order) { m_dateOrder = order; }
    datedisplay::DateOrder dateOrder() const { return m_dateOrder; }
    // Where alarms are recorded (nullptr: nowhere); alarms already open are recorded there now.
    void setHistory(MonitorHistory* history);

    // A call of a port's SIM was stored (from the call records); sim as the records number it (0 first),
    // originated the moment the call was made (ms since the epoch, -1 when unknown: it then counts as the
    // SIM's latest call so far). Judged at once, or at the end of the download that stored it.
    void callRecorded(int port, int sim, qint64 originated, bool answered);
    // A download of call records starts (true) or ends (false, however it ended).
    void setDownloading(bool active);
    // The link closed: nothing is watched any more, every open alarm ends now.
    void linkClosed();

    const std::vector<Alarm>& openAlarms() const { return m_open; }
    // Every alarm of the gateway: those its history file holds, and those open but not written there.
    std::vector<MonitorHistory::AlarmRow> history() const;
    qint64 now() const { return m_now(); }
    bool portAlarmed(int port) const;
    static QString kindName(Kind kind);

signals:
    void alarmsChanged();
    void alarmRaised(const Alarm& alarm);

private:
    struct PortWatch {
        Registration registration = Registration::Unknown;
        bool known = false; // status seen since the link came up
        qint64 unregisteredSince = -1;
        bool inCall = false;
        qint64 lastCall = -1;  // last call start, or when watching began
        qint64 noCallDue = -1; // when the no-call alarm is due, -1 never (kept, not worked out per line)
    };

    // One stored call: ordered by the moment it was made, then by arrival.
    struct Call {
        qint64 originated = 0;
        qint64 arrival = 0;
        bool answered = false;
        bool operator<(const Call& o) const {
            return originated != o.originated ? originated < o.originated : arrival < o.arrival;
        }
    };

    void onPortChanged(int port);
    void judgeAnswerRate(int port, int sim);
    void refreshDue(PortWatch& watch) const;
    void evaluate();
    void raise(Kind kind, int port, int sim, qint64 started, const QString& text);
    void clear(Kind kind, int port, int sim);
    bool isOpen(Kind kind, int port, int sim) const;
    void schedule(qint64 now);

    StatusModel& m_status;
    TonePlayer* m_tones;
    std::function<qint64()> m_now;
    datedisplay::DateOrder m_dateOrder = datedisplay::DateOrder::YearFirst;
    std::unique_ptr<Timer> m_timer;
    AlarmRules m_rules;
    WorkingTime m_work;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    MonitorHistory* m_history = nullptr;
    std::array<PortWatch, kPorts> m_ports;
    std::map<std::pair<int, int>, std::deque<Call>> m_calls; // (port, SIM) -> its last calls, in call order
    qint64 m_arrivals = 0;
    bool m_downloading = false;
    std::set<std::pair<int, int>> m_unjudged; // SIMs with calls stored by the running download
    std::vector<Alarm> m_open;
};
