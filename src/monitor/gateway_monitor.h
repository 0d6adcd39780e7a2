#pragma once

#include "link/message_grammar.h"
#include "monitor/alarm_monitor.h"
#include "monitor/cell_info.h"
#include "monitor/dtmf_dialer.h"
#include "monitor/monitor_colors.h"
#include "monitor/port_actions.h"
#include "monitor/port_timeline.h"
#include "monitor/registration_animation.h"
#include "monitor/talk_time_counter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>

class CSpooling;
class GatewayModel;
class Prompter;
class QueueProgressClock;
class RefreshList;
class ReplyDispatcher;
class RequestQueue;
class StatusModel;
class TimerSource;
class TonePlayer;

// Everything the monitor window shows besides the status model, and what it
// does: the opening requests, Refresh, the registration animations, the
// talk-time total, the statistics box, the cell view, the port actions, the
// dialer and the colours. The window only shows this object and forwards clicks.
class GatewayMonitor : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CSpooling& spool;
        TimerSource& timers;
        Prompter& prompter;
        TonePlayer& tones;
        GatewayModel& gateway;
        StatusModel& status;
        RequestQueue& requests;
        RefreshList& refreshList;
        QueueProgressClock& monitorBar;
        QString settingsPath;
        std::function<QStringList()> portKeys;
        // Wall-clock time of the timeline and the alarms (ms since the epoch); the computer's clock when
        // empty.
        std::function<qint64()> now = {};
    };

    explicit GatewayMonitor(Parts parts, QObject* parent = nullptr);
    ~GatewayMonitor() override;

    // "A_STR", "A_CLM", "A_CLN" and the dialer's confirmations.
    void registerCodes(ReplyDispatcher& dispatcher);

    // The toolbar's monitor key: the first opening per connection reads the
    // system and gateway status through the request queue.
    void open();
    bool g_MON() const { return m_gMon; }
    // The "Refresh" button: every port's status through the refresh list.
    void Refresh();
    // The window's close box: the floating parts go too.
    void closed();

    // Statistics box (framMSG).
    void updateSTR(const Fields& arrData);
    QString statisticsText() const { return m_statisticsText; }
    QString statisticsTitle() const { return m_statisticsTitle; }
    bool statisticsShown() const { return m_statisticsShown; }
    void closeStatistics();

    // Time panel and ESN, fed by the console from the clock and identity answers.
    struct TimePanel {
        QString hour, minute, second, date, esn;
    };
    const TimePanel& timePanel() const { return m_time; }
    void setClock(const QString& hour, const QString& minute, const QString& second, const QString& date);
    void setEsn(const QString& esn);

    // While a read or write queue runs the monitor sends nothing.
    void setQueueBusy(bool busy);
    bool isQueueBusy() const { return m_busy; }

    void setTonePlayer(TonePlayer& tones) {
        m_dialer.setTonePlayer(tones);
        m_alarms.setTonePlayer(tones);
    }
    RegistrationAnimation& animation(int port) { return *m_animations.at(std::size_t(port - 1)); }
    TalkTimeCounter& talkTime() { return m_talkTime; }
    PortActions& actions() { return m_actions; }
    CellInfo& cells() { return m_cells; }
    DtmfDialer& dialer() { return m_dialer; }
    MonitorColors& colors() { return m_colors; }
    StatusModel& status() { return m_status; }
    PortTimeline& timeline() { return m_timeline; }
    AlarmMonitor& alarms() { return m_alarms; }

    // The wall clock of the timeline and the alarms (ms since the epoch).
    void setWallClock(const std::function<qint64()>& now) {
        m_timeline.setClock(now);
        m_alarms.setClock(now);
    }
    // The connected gateway's history file (timeline and alarms): opened, and its recent timeline
    // loaded again; empty closes it.
    void attachHistory(const QString& path);
    // The console's session with the gateway came up or ended: the timeline's connected periods.
    void setConnected(bool up);
    // The link closed: the timeline writes what waits, open alarms end.
    void linkClosed();
    // Stores the alarm rules in Setting.xml and applies them; false when the file could not be written.
    bool saveAlarmRules(const AlarmRules& rules);
    QueueProgressClock& bar() { return m_bar; }
    const QString& settingsPath() const { return m_settingsPath; }

signals:
    void statisticsChanged();
    void timePanelChanged();
    void busyChanged(bool busy);
    // The model was reset: the window returns to its start values.
    void resetDone();

private:
    void followPort(int port);
    void reset();

    CSpooling& m_spool;
    Prompter& m_prompter;
    StatusModel& m_status;
    RequestQueue& m_requests;
    RefreshList& m_refreshList;
    QueueProgressClock& m_bar;
    QString m_settingsPath;
    std::function<QStringList()> m_portKeys;
    std::array<std::unique_ptr<RegistrationAnimation>, 2> m_animations;
    TalkTimeCounter m_talkTime;
    PortActions m_actions;
    CellInfo m_cells;
    DtmfDialer m_dialer;
    MonitorColors m_colors;
    PortTimeline m_timeline;
    AlarmMonitor m_alarms;
    bool m_gMon = false;
    bool m_busy = false;
    QString m_statisticsText;
    QString m_statisticsTitle;
    bool m_statisticsShown = false;
    TimePanel m_time;
};
