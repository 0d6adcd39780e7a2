#pragma once

#include "monitor/monitor_history.h"
#include "settings/date_display.h"

#include <QString>
#include <QStringList>
#include <vector>

// The monitor's alarm history as the operator reads it: every alarm recorded in the gateway's history file
// (and those open but not written), chosen by a filter and laid out as one table of texts, the same for the
// window and for the CSV export.
namespace alarmhistory {

enum class State { Any, Open, Ended };

struct Filter {
    QString rule; // a kind name ("answer rate", "unregistered", "no calls"), empty for every rule
    int port = 0; // 0 every port
    int sim = 0;  // 1 to 4 (the answer-rate alarms of that SIM), 0 every alarm
    State state = State::Any;
    QString text; // found anywhere in the alarm's text, case ignored; empty for any

    bool matches(const MonitorHistory::AlarmRow& row) const;
};

// The SIM of a row as the pages number it (1 to 4), 0 for an alarm of a whole port. The file keeps the SIM
// as the call records number it, from 0.
int simOf(const MonitorHistory::AlarmRow& row);

// "2:05:30" (hours, minutes, seconds); "0:00:00" below a second.
QString durationText(qint64 ms);

// "Start", "End", "Duration", "Rule", "Port", "SIM", "Alarm": then one row per alarm the filter takes, the
// newest first. An open alarm has no end and its duration runs to `now`.
std::vector<QStringList> table(const std::vector<MonitorHistory::AlarmRow>& rows, const Filter& filter,
                               datedisplay::DateOrder order, qint64 now);

} // namespace alarmhistory
