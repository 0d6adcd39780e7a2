#include "refresh_list.h"

#include "link/c_spooling.h"
#include "link/command_line.h"
#include "model/node_keys.h"
#include "progress/queue_progress_clock.h"

#include <exception>

namespace {
constexpr int kMonitorCode = 2;
}

RefreshList::RefreshList(CSpooling& spool, QueueProgressClock& monitorBar, QObject* parent)
    : QObject(parent), m_spool(spool), m_bar(monitorBar) {
    // The monitor bar ends past 98 %, before the last entry's step would come:
    // its end event takes that last step.
    const auto step = [this](int code) {
        if (code != kMonitorCode || m_entries.empty())
            return;
        m_bar.RestoreSpeed(kMonitorCode);
        // A failing step ends that step only; the list stays where it was.
        try {
            RefreshStep();
        } catch (const std::exception&) {
        }
    };
    connect(&m_bar, &QueueProgressClock::progressTime, this, [step](int code, int) { step(code); });
    connect(&m_bar, &QueueProgressClock::progressTimeEnd, this, step);
}

void RefreshList::start(const QStringList& portKeys) {
    m_entries.clear();
    for (const QString& key : portKeys) {
        // A port key that could split or shift the line asks for nothing.
        const std::optional<QString> request = CommandLine(QStringLiteral("R_STS") + key).text();
        if (!request)
            continue;
        const int number = getNumPort(0, 0, QStringLiteral("STS") + key);
        m_entries.push_back({*request, QStringLiteral("Get data from port %1").arg(number)});
    }
    if (m_entries.empty())
        return;
    m_index = 0;
    m_answered = false;
    sendCurrent();
    m_bar.setText(QStringLiteral("Please wait..."));
    m_bar.setVisible(true);
    m_bar.StartProgress(kMonitorCode, kBudgetMs, int(m_entries.size()));
}

void RefreshList::statusAnswered() {
    m_answered = true;
    m_bar.setProgressSpeed(kMonitorCode, kAnswerTickMs);
}

void RefreshList::sendCurrent() {
    m_spool.SendCommand(m_entries.at(std::size_t(m_index)).command);
}

void RefreshList::RefreshStep() {
    const bool answered = m_answered;
    if (m_index < int(m_entries.size()) - 1) {
        // The next port, whether or not this one answered.
        ++m_index;
        m_answered = false;
        m_bar.setText(m_entries.at(std::size_t(m_index)).caption);
        sendCurrent();
        return;
    }
    finish();
    if (answered)
        m_bar.setText(QStringLiteral("Refreshing data  complete seccessful!"));
}

void RefreshList::cancel() {
    if (m_entries.empty())
        return;
    finish();
}

void RefreshList::finish() {
    m_bar.setText(QStringLiteral("Done"));
    m_bar.EndProgress(kMonitorCode);
    m_bar.setVisible(false);
    m_entries.clear();
}
