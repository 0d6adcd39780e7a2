/*
 * Turns the monitor's recorded alarm rows into the operator's table. Filter::matches tests a row
 * against every criterion that is set. table keeps the matching rows, puts the newest start first
 * and writes each row as seven texts under a fixed header row. simOf converts the file's SIM
 * numbering, which starts at 0, to the pages' numbering, which starts at 1, and durationText
 * formats elapsed time; both feed the filter and the table.
 */
#include "alarm_history.h"

#include <QDateTime>
#include <algorithm>

namespace alarmhistory {

namespace {
const QString kAnswerRate = QStringLiteral("answer rate");
} // namespace

// Only answer-rate alarms belong to a SIM, so a stored sim of 2 shows as 3. Every other kind gives
// 0, which the table writes as an empty SIM cell.
int simOf(const MonitorHistory::AlarmRow& row) {
    return row.kind == kAnswerRate ? row.sim + 1 : 0;
}

bool Filter::matches(const MonitorHistory::AlarmRow& row) const {
    if (!rule.isEmpty() && row.kind != rule)
        return false;
    if (port > 0 && row.port != port)
        return false;
    // The filter's sim is compared in the pages' numbering, so any sim filter leaves out every
    // whole-port alarm, since their simOf is 0.
    if (sim > 0 && simOf(row) != sim)
        return false;
    if ((state == State::Open && row.ended != 0) || (state == State::Ended && row.ended == 0))
        return false;
    return text.isEmpty() || row.text.contains(text, Qt::CaseInsensitive);
}

QString durationText(qint64 ms) {
    // Negative spans count as zero and the sub-second remainder is dropped. For example, 7530000
    // ms is 7530 s, which gives 2 hours, 5 minutes and 30 seconds: "2:05:30". Hours are not padded
    // and can go past 24.
    const qint64 seconds = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::vector<QStringList> table(const std::vector<MonitorHistory::AlarmRow>& rows, const Filter& filter,
                               datedisplay::DateOrder order, qint64 now) {
    std::vector<QStringList> out{{QStringLiteral("Start"), QStringLiteral("End"), QStringLiteral("Duration"),
                                  QStringLiteral("Rule"), QStringLiteral("Port"), QStringLiteral("SIM"),
                                  QStringLiteral("Alarm")}};
    // These are pointers into rows, so rows must not change until the output loop ends.
    std::vector<const MonitorHistory::AlarmRow*> chosen;
    for (const MonitorHistory::AlarmRow& row : rows)
        if (filter.matches(row))
            chosen.push_back(&row);
    // The sort is stable, so rows with the same start keep the order the history gave them.
    std::stable_sort(chosen.begin(), chosen.end(),
                     [](const auto* a, const auto* b) { return a->started > b->started; });
    const auto when = [order](qint64 ms) {
        return datedisplay::moment(QDateTime::fromMSecsSinceEpoch(ms), order);
    };
    for (const MonitorHistory::AlarmRow* row : chosen) {
        const int sim = simOf(*row);
        out.push_back({when(row->started), row->ended ? when(row->ended) : QString(),
                       durationText((row->ended ? row->ended : now) - row->started), row->kind,
                       QString::number(row->port), sim ? QString::number(sim) : QString(), row->text});
    }
    return out;
}

} // namespace alarmhistory
