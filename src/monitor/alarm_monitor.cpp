#include "alarm_monitor.h"

#include "monitor/monitor_history.h"
#include "monitor/status_model.h"
#include "seams/timer_source.h"
#include "seams/tone_player.h"

#include <QDateTime>
#include <QtMath>
#include <algorithm>
#include <utility>

namespace {

constexpr qint64 kMinuteMs = 60 * 1000;
constexpr qint64 kHourMs = 60 * kMinuteMs;
constexpr qint64 kDayMs = 24 * kHourMs;

// Two short rising beeps, 16-bit mono PCM.
QByteArray alarmTone(int sampleRate) {
    QByteArray pcm;
    const auto beep = [&](double hz, int ms) {
        // This is the number of samples in one beep; at 11025 Hz, a 180 ms beep gives 1984
        // samples.
        const int n = sampleRate * ms / 1000;
        for (int i = 0; i < n; ++i) {
            // The amplitude ramps linearly over the first and last 5 ms of each beep (55 samples
            // at 11025 Hz), so the tone starts and stops without a click.
            const double envelope = std::min(1.0, std::min(i, n - i) / (0.005 * sampleRate));
            const auto v = qint16(9000.0 * envelope * qSin(2.0 * M_PI * hz * i / sampleRate));
            // The low byte goes first, which makes the samples little-endian.
            pcm.append(char(v & 0xff));
            pcm.append(char((v >> 8) & 0xff));
        }
    };
    beep(880, 180);
    // A frequency of 0 writes silence, which forms the gap between the two beeps.
    beep(0, 60);
    beep(1175, 220);
    return pcm;
}

bool notRegistered(Registration r) {
    // Searching counts as not registered, so a port that stays searching also starts the
    // unregistered clock.
    return r == Registration::Unregistered || r == Registration::Searching;
}

} // namespace

WorkingTime::WorkingTime(int startMinutes, int endMinutes, const QString& days, const QTimeZone& zone)
    : m_start(std::clamp(startMinutes, 0, 24 * 60)), m_end(std::clamp(endMinutes, 0, 24 * 60)), m_days(days),
      m_zone(zone) {}

std::vector<std::pair<qint64, qint64>> WorkingTime::windowsOf(const QDate& day) const {
    std::vector<std::pair<qint64, qint64>> windows;
    // dayOfWeek gives 1 for Monday through 7 for Sunday, and this is matched against the digits of
    // the days string.
    if (!m_days.contains(QChar(u'0' + day.dayOfWeek())))
        return windows;
    const auto at = [&](const QDate& d, int minutes) {
        // A count of 1440 minutes or more rolls over to the next date, so an end of 1440 becomes
        // 00:00 of the following day.
        const QDate date = d.addDays(minutes / (24 * 60));
        return QDateTime(date, QTime(0, 0).addSecs(qint64(minutes % (24 * 60)) * 60), m_zone)
            .toMSecsSinceEpoch();
    };
    // Equal start and end mean the whole day. A start after the end gives one window that belongs
    // to the day it starts on; for example, 22:00 to 06:00 runs into the next morning.
    if (m_start == m_end)
        windows.push_back({at(day, 0), at(day, 24 * 60)});
    else if (m_start < m_end)
        windows.push_back({at(day, m_start), at(day, m_end)});
    else // past midnight into the next day
        windows.push_back({at(day, m_start), at(day.addDays(1), m_end)});
    return windows;
}

qint64 WorkingTime::between(qint64 from, qint64 to) const {
    if (to <= from)
        return 0;
    qint64 total = 0;
    // Counting starts one day early because the previous day's window may run past midnight into
    // the day of from.
    QDate day = QDateTime::fromMSecsSinceEpoch(from, m_zone).date().addDays(-1);
    const QDate last = QDateTime::fromMSecsSinceEpoch(to, m_zone).date();
    for (; day <= last; day = day.addDays(1))
        for (const auto& [a, b] : windowsOf(day))
            total += std::max<qint64>(0, std::min(b, to) - std::max(a, from));
    return total;
}

qint64 WorkingTime::deadline(qint64 from, qint64 need) const {
    if (need <= 0)
        return from;
    qint64 left = need;
    QDate day = QDateTime::fromMSecsSinceEpoch(from, m_zone).date().addDays(-1);
    // Far enough for any rule; a schedule without a working day never reaches it.
    for (int i = 0; i < 800; ++i, day = day.addDays(1)) {
        for (const auto& [a, b] : windowsOf(day)) {
            // A window that began before from counts only from from onwards, and a window that has
            // already ended is skipped.
            const qint64 start = std::max(a, from);
            if (b <= start)
                continue;
            // For example, with windows 09:00–17:00 on days "12345", from Friday 16:00 and need 2
            // h: Friday gives 1 h and leaves 1 h, the weekend adds nothing, and the result is
            // Monday 10:00.
            if (b - start >= left)
                return start + left;
            left -= b - start;
        }
    }
    // A result of -1 tells refreshDue that no deadline exists; evaluate and schedule both ignore a
    // negative due time.
    return -1;
}

AlarmMonitor::AlarmMonitor(Parts parts, QObject* parent)
    : QObject(parent), m_status(parts.status), m_tones(&parts.tones), m_now(std::move(parts.now)),
      m_timer(parts.timers.createTimer()) {
    // Without an injected clock, the wall clock is used.
    if (!m_now)
        m_now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    // The timer is single-shot because schedule re-arms it after every evaluate, for the next
    // deadline only.
    m_timer->setSingleShot(true);
    connect(m_timer.get(), &Timer::timeout, this, &AlarmMonitor::evaluate);
    connect(&m_status, &StatusModel::portChanged, this, &AlarmMonitor::onPortChanged);
}

AlarmMonitor::~AlarmMonitor() = default;

QString AlarmMonitor::kindName(Kind kind) {
    switch (kind) {
    case Kind::LowAnswerRate:
        return QStringLiteral("answer rate");
    case Kind::Unregistered:
        return QStringLiteral("unregistered");
    case Kind::NoCalls:
        return QStringLiteral("no calls");
    }
    return {};
}

void AlarmMonitor::setRules(const AlarmRules& rules) {
    m_rules = rules;
    // WorkingTime is rebuilt using the current zone, which is why setTimeZone applies the rules
    // again.
    m_work = WorkingTime(rules.workStartMinutes, rules.workEndMinutes, rules.workDays, m_zone);
    for (PortWatch& w : m_ports)
        refreshDue(w);
    // Answer rates are judged again at the next call with the new numbers; an alarm whose rule is now
    // off ends at once.
    if (!m_rules.asrOn())
        for (int port = 1; port <= kPorts; ++port)
            for (int sim = 0; sim <= 8; ++sim)
                clear(Kind::LowAnswerRate, port, sim);
    // The time-based alarms are checked against the new limits straight away, and the timer is
    // re-armed.
    evaluate();
}

void AlarmMonitor::setTimeZone(const QTimeZone& zone) {
    m_zone = zone;
    setRules(m_rules);
}

void AlarmMonitor::setHistory(MonitorHistory* history) {
    m_history = history;
    if (!m_history)
        return;
    // Alarms raised while no history was open have a recordId of 0; they are written now, with
    // their original start and no end.
    for (Alarm& alarm : m_open)
        if (alarm.recordId == 0)
            alarm.recordId = m_history->alarmStarted(
                {0, kindName(alarm.kind), alarm.port, alarm.sim, alarm.text, alarm.started, 0});
}

std::vector<MonitorHistory::AlarmRow> AlarmMonitor::history() const {
    std::vector<MonitorHistory::AlarmRow> rows;
    if (m_history && m_history->isOpen())
        rows = m_history->alarms();
    // Alarms not yet written are appended with an end of 0, so the table shows them as open.
    for (const Alarm& a : m_open)
        if (a.recordId == 0)
            rows.push_back({0, kindName(a.kind), a.port, a.sim, a.text, a.started, 0});
    return rows;
}

bool AlarmMonitor::portAlarmed(int port) const {
    return std::any_of(m_open.begin(), m_open.end(), [port](const Alarm& a) { return a.port == port; });
}

bool AlarmMonitor::isOpen(Kind kind, int port, int sim) const {
    return std::any_of(m_open.begin(), m_open.end(),
                       [&](const Alarm& a) { return a.kind == kind && a.port == port && a.sim == sim; });
}

void AlarmMonitor::raise(Kind kind, int port, int sim, qint64 started, const QString& text) {
    // There is at most one open alarm per kind, port and sim. A repeated raise keeps the first
    // start and plays no tone.
    if (isOpen(kind, port, sim))
        return;
    Alarm alarm{kind, port, sim, started, text, 0};
    // With no open history, the alarm keeps a recordId of 0 until setHistory writes it.
    if (m_history && m_history->isOpen())
        alarm.recordId = m_history->alarmStarted({0, kindName(kind), port, sim, text, started, 0});
    m_open.push_back(alarm);
    if (m_rules.tone)
        m_tones->play(alarmTone(11025), 11025);
    emit alarmRaised(alarm);
    emit alarmsChanged();
}

void AlarmMonitor::clear(Kind kind, int port, int sim) {
    const auto it = std::find_if(m_open.begin(), m_open.end(), [&](const Alarm& a) {
        return a.kind == kind && a.port == port && a.sim == sim;
    });
    if (it == m_open.end())
        return;
    // Only alarms that were written get an end time, and it is stamped with the clock's current
    // time.
    if (m_history && it->recordId > 0)
        m_history->alarmEnded(it->recordId, m_now());
    m_open.erase(it);
    emit alarmsChanged();
}

void AlarmMonitor::refreshDue(PortWatch& w) const {
    w.noCallDue = m_rules.noCallOn() && w.known && !w.inCall
                      ? m_work.deadline(w.lastCall, qint64(m_rules.noCallHours) * kHourMs)
                      : -1;
}

void AlarmMonitor::onPortChanged(int port) {
    if (port < 1 || port > kPorts)
        return;
    const qint64 now = m_now();
    const TimelineSample s = sampleOf(m_status.port(port), now);
    PortWatch& w = m_ports[std::size_t(port - 1)];
    const bool wasKnown = w.known, wasInCall = w.inCall;
    const qint64 lastCall = w.lastCall;
    // An Unknown registration leaves the watch unchanged: it neither starts watching nor resets
    // the unregistered clock.
    if (s.registration != Registration::Unknown) {
        if (!w.known) {
            // Watching begins: the no-call time counts from here.
            w.known = true;
            w.lastCall = now;
        }
        if (notRegistered(s.registration)) {
            // This keeps the first moment of a run of unregistered or searching states; any other
            // known state resets it to -1.
            if (w.unregisteredSince < 0)
                w.unregisteredSince = now;
        } else {
            w.unregisteredSince = -1;
        }
        w.registration = s.registration;
    }
    const bool inCall = s.call != CallState::Idle;
    // A call start that comes before the port's status is known is not counted; lastCall is set
    // instead when watching begins.
    if (inCall && !w.inCall && w.known)
        w.lastCall = now;
    w.inCall = inCall;
    // The deadline is worked out again only when one of its inputs changed, because deadline walks
    // through the calendar day by day.
    if (w.known != wasKnown || w.inCall != wasInCall || w.lastCall != lastCall)
        refreshDue(w);
    evaluate();
}

void AlarmMonitor::callRecorded(int port, int sim, qint64 originated, bool answered) {
    if (port < 1 || port > kPorts)
        return;
    std::deque<Call>& calls = m_calls[{port, sim}];
    // An unknown originate time takes the time of the latest stored call (0 if there is none). Its
    // higher arrival number then sorts it after every call with that same time.
    if (originated < 0)
        originated = calls.empty() ? 0 : calls.back().originated;
    const Call call{originated, ++m_arrivals, answered};
    // upper_bound keeps the deque sorted by originate time and then by arrival. For example, with
    // a keep of 3 and calls at 10, 20 and 30, a record at 15 gives 10, 15, 20, 30, and then the 10
    // at the front is dropped.
    calls.insert(std::upper_bound(calls.begin(), calls.end(), call), call);
    // At least one call is kept, even when asrCalls is 0 or negative.
    const std::size_t keep = std::size_t(std::max(1, m_rules.asrCalls));
    while (calls.size() > keep)
        calls.pop_front();
    // During a download the SIM is only marked, and setDownloading judges it once when the
    // download ends.
    if (m_downloading)
        m_unjudged.insert({port, sim});
    else
        judgeAnswerRate(port, sim);
}

void AlarmMonitor::setDownloading(bool active) {
    m_downloading = active;
    if (active)
        return;
    // exchange empties the set before judging, so the next download starts with no SIMs marked.
    for (const auto& [port, sim] : std::exchange(m_unjudged, {}))
        judgeAnswerRate(port, sim);
}

void AlarmMonitor::judgeAnswerRate(int port, int sim) {
    if (!m_rules.asrOn())
        return;
    const std::deque<Call>& calls = m_calls[{port, sim}];
    // A SIM with fewer calls than the window ends any open answer-rate alarm, so raising happens
    // only on a full window.
    if (calls.size() < std::size_t(m_rules.asrCalls)) {
        clear(Kind::LowAnswerRate, port, sim);
        return;
    }
    // For example, with 10 calls, 4 answered and a rate of 50, 400 < 500 raises the alarm; with 5
    // answered, 500 < 500 is false and the alarm clears.
    const auto answeredCount =
        qint64(std::count_if(calls.begin(), calls.end(), [](const Call& c) { return c.answered; }));
    // Below X %: answered / N < X / 100, in whole numbers.
    if (answeredCount * 100 < qint64(m_rules.asrPercent) * qint64(calls.size())) {
        // SIMs are numbered 1 to 4 for the operator, as on every page.
        raise(Kind::LowAnswerRate, port, sim, m_now(),
              QStringLiteral("SIM %1 of port %2: %3 of its last %4 calls answered (below %5 %)")
                  .arg(sim + 1)
                  .arg(port)
                  .arg(answeredCount)
                  .arg(calls.size())
                  .arg(m_rules.asrPercent));
    } else {
        clear(Kind::LowAnswerRate, port, sim);
    }
}

void AlarmMonitor::linkClosed() {
    m_timer->stop();
    // Resetting the watches sets known to false on every port, so watching and the no-call clock
    // start again with the next status.
    m_ports = {};
    // back() is read again on each pass because clear erases that alarm and writes its end to the
    // history.
    while (!m_open.empty()) {
        const Alarm& a = m_open.back();
        clear(a.kind, a.port, a.sim);
    }
}

namespace {
// "1 minute", "5 minutes".
QString alarmAmountText(int count, const char* unit) {
    return QString::number(count) + QLatin1Char(' ') + QLatin1String(unit) +
           (count == 1 ? QString() : QStringLiteral("s"));
}
} // namespace

void AlarmMonitor::evaluate() {
    const qint64 now = m_now();
    for (int port = 1; port <= kPorts; ++port) {
        const PortWatch& w = m_ports[std::size_t(port - 1)];
        const qint64 limit = qint64(m_rules.unregisteredMinutes) * kMinuteMs;
        // The alarm's start is the moment the limit was reached rather than the moment of the
        // check, so a timer that fires late still records that moment.
        if (m_rules.unregisteredOn() && w.known && w.unregisteredSince >= 0 &&
            now - w.unregisteredSince >= limit)
            raise(Kind::Unregistered, port, 0, w.unregisteredSince + limit,
                  QStringLiteral("Port %1 not registered for more than %2")
                      .arg(port)
                      .arg(alarmAmountText(m_rules.unregisteredMinutes, "minute")));
        else
            clear(Kind::Unregistered, port, 0);

        const qint64 due = w.noCallDue;
        // noCallDue is -1 when the rule is off, when the port is unknown or in a call, or when no
        // deadline exists, so those cases always clear.
        if (due >= 0 && now >= due)
            raise(Kind::NoCalls, port, 0, due,
                  QStringLiteral("Port %1: no call for %2 of its working time")
                      .arg(port)
                      .arg(alarmAmountText(m_rules.noCallHours, "hour")));
        else
            clear(Kind::NoCalls, port, 0);
    }
    schedule(now);
}

void AlarmMonitor::schedule(qint64 now) {
    qint64 next = -1;
    const auto consider = [&](qint64 at) {
        // Only future moments are considered, because evaluate has just handled every deadline
        // that has already passed.
        if (at > now && (next < 0 || at < next))
            next = at;
    };
    for (int port = 1; port <= kPorts; ++port) {
        const PortWatch& w = m_ports[std::size_t(port - 1)];
        // A port whose status has not been seen has nothing to time.
        if (!w.known)
            continue;
        if (m_rules.unregisteredOn() && w.unregisteredSince >= 0)
            consider(w.unregisteredSince + qint64(m_rules.unregisteredMinutes) * kMinuteMs);
        consider(w.noCallDue);
    }
    m_timer->stop();
    // The delay is capped at one day so that it fits in an int; a longer wait just evaluates and
    // re-arms after a day.
    if (next > now)
        m_timer->start(int(std::min<qint64>(next - now, kDayMs)));
}
