/*
 * Bundles the monitor window's helpers and routes gateway events to them. The constructor builds
 * the talk-time counter, port actions, cell view, dialer, timeline and alarms from the shared
 * parts, loads their settings, and wires up status changes, history warnings and model resets.
 * open and Refresh send requests through the request queue and the refresh list only while
 * connected and not busy. setQueueBusy passes the busy state on to the actions and the dialer.
 * reset and closed return the floating parts to their closed state.
 */
#include "gateway_monitor.h"

#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "model/gateway_model.h"
#include "model/gateway_prompts.h"
#include "model/refresh_list.h"
#include "model/request_queue.h"
#include "monitor/sim_statistics.h"
#include "monitor/status_model.h"
#include "progress/queue_progress_clock.h"
#include "seams/batch_clock.h"
#include "seams/prompter.h"

namespace {

// The timeline and the alarms read the wall clock on every change of a port: by default once per
// batch of received lines.
std::function<qint64()> wallClock(const std::function<qint64()>& given) {
    // An empty function falls back to batchclock::nowMs, so the timeline and the alarms always get
    // a callable clock.
    return given ? given : std::function<qint64()>(&batchclock::nowMs);
}

} // namespace

GatewayMonitor::GatewayMonitor(Parts parts, QObject* parent)
    : QObject(parent), m_spool(parts.spool), m_prompter(parts.prompter), m_status(parts.status),
      m_requests(parts.requests), m_refreshList(parts.refreshList), m_bar(parts.monitorBar),
      m_settingsPath(parts.settingsPath), m_portKeys(parts.portKeys),
      m_talkTime(parts.timers,
                 [&status = parts.status] {
                     // The counter reads each port's countText from the status model whenever it
                     // asks; the lambda holds the model by reference.
                     QStringList counts;
                     for (int p = 1; p <= StatusModel::kPorts; ++p)
                         counts << status.port(p).countText;
                     return counts;
                 }),
      m_actions(parts.spool, parts.prompter, parts.portKeys),
      m_cells(parts.spool, parts.monitorBar, parts.prompter),
      m_dialer(parts.spool, parts.timers, parts.prompter, parts.tones, parts.settingsPath, parts.portKeys),
      m_timeline({parts.status, parts.timers, wallClock(parts.now)}),
      m_alarms({parts.status, parts.timers, parts.tones, wallClock(parts.now)}) {
    // Retention and alarm rules are read once here; later rule changes arrive through
    // saveAlarmRules.
    const TimelineSettings kept = TimelineSettings::load(m_settingsPath);
    m_timeline.setRetention(kept.keepDays, kept.maxRows);
    m_alarms.setRules(AlarmRules::load(m_settingsPath));
    // Each entry of m_animations gets its own animation, which followPort feeds from the port's
    // status.
    for (auto& animation : m_animations)
        animation = std::make_unique<RegistrationAnimation>(parts.timers);
    m_colors.load(m_settingsPath);
    connect(&m_status, &StatusModel::portChanged, this, &GatewayMonitor::followPort);
    // Shown after the operation that found the unusable file, like a settings file's trouble.
    connect(
        &m_timeline, &PortTimeline::historyProblem, this,
        [this](const QString& text) {
            // The connection is queued, so the warning appears only after the history operation
            // that raised it has returned.
            m_prompter.ask({QStringLiteral("Warning"), text, Prompt::Icon::Warning});
        },
        Qt::QueuedConnection);
    connect(&parts.gateway, &GatewayModel::modelReset, this, &GatewayMonitor::reset);
}

GatewayMonitor::~GatewayMonitor() = default;

void GatewayMonitor::registerCodes(ReplyDispatcher& dispatcher) {
    dispatcher.registerCode(u"A_STR", [this](const Message& message) { updateSTR(message.fields()); });
    m_cells.registerCodes(dispatcher);
    m_dialer.registerCodes(dispatcher);
}

// Ports outside 1..kPorts are ignored before any animation is looked up.
void GatewayMonitor::followPort(int port) {
    if (port < 1 || port > StatusModel::kPorts)
        return;
    const PortStatus& s = m_status.port(port);
    animation(port).follow(s.registering, s.networkId);
}

void GatewayMonitor::open() {
    // m_gMon is set before the queue runs, so a second press during the same connection reads
    // nothing; reset clears it for the next connection.
    if (!m_spool.isConnected() || m_gMon || m_busy)
        return;
    m_gMon = true;
    m_requests.start({{QStringLiteral("R_SYS"), QStringLiteral("System status")},
                      {QStringLiteral("R_MON"), QStringLiteral("Gateway status")}},
                     RequestQueue::kAutomaticBudgetMs);
}

void GatewayMonitor::Refresh() {
    if (m_busy)
        return;
    if (!m_spool.isConnected()) {
        m_prompter.ask(gatewayprompts::notConnected());
        return;
    }
    // The cell view closes without sending before every port is queried. Without a key function,
    // the list is empty.
    m_cells.close();
    m_refreshList.start(m_portKeys ? m_portKeys() : QStringList());
}

void GatewayMonitor::closed() {
    m_cells.close();
    // Exit is only called on a shown dialer, because it also emits exitRequested.
    if (m_dialer.isShown())
        m_dialer.Exit();
}

void GatewayMonitor::updateSTR(const Fields& arrData) {
    const simstatistics::Report report = simstatistics::updateSTR(arrData);
    m_statisticsText = report.text;
    // A report without a title keeps the previous title.
    if (report.title)
        m_statisticsTitle = *report.title;
    m_statisticsShown = true;
    emit statisticsChanged();
}

void GatewayMonitor::closeStatistics() {
    if (!m_statisticsShown)
        return;
    m_statisticsShown = false;
    emit statisticsChanged();
}

void GatewayMonitor::setClock(const QString& hour, const QString& minute, const QString& second,
                              const QString& date) {
    m_time.hour = hour;
    m_time.minute = minute;
    m_time.second = second;
    m_time.date = date;
    emit timePanelChanged();
}

void GatewayMonitor::setEsn(const QString& esn) {
    m_time.esn = esn;
    emit timePanelChanged();
}

void GatewayMonitor::setQueueBusy(bool busy) {
    if (m_busy == busy)
        return;
    m_busy = busy;
    // The cell view gets no busy state from here.
    m_actions.setBlocked(busy);
    m_dialer.setBlocked(busy);
    emit busyChanged(busy);
}

void GatewayMonitor::attachHistory(const QString& path) {
    if (path.isEmpty()) {
        // The gateway's files are forgotten (the link closed or another connection begins): its alarms end
        // and its timeline's last word is "unknown", both written to its own file before it closes.
        linkClosed();
        m_alarms.setHistory(nullptr);
        m_timeline.detach();
        return;
    }
    // The alarms are unhooked before the timeline opens the new file, and are hooked to its
    // history only afterwards.
    m_alarms.setHistory(nullptr);
    m_timeline.attach(path);
    m_alarms.setHistory(&m_timeline.history());
}

void GatewayMonitor::setConnected(bool up) {
    m_timeline.setConnected(up);
}

void GatewayMonitor::linkClosed() {
    m_alarms.linkClosed();
    m_timeline.linkClosed();
}

bool GatewayMonitor::saveAlarmRules(const AlarmRules& rules) {
    const bool saved = rules.save(m_settingsPath);
    // The rules apply in memory even when writing the file failed; only the return value tells the
    // caller.
    m_alarms.setRules(rules);
    return saved;
}

// Clears m_gMon, so the next open reads the status again. Both change signals are emitted before
// resetDone, so the panels are already empty when the window returns to its start values.
void GatewayMonitor::reset() {
    m_gMon = false;
    for (auto& animation : m_animations)
        animation->reset();
    m_talkTime.reset();
    m_cells.close();
    if (m_dialer.isShown())
        m_dialer.Exit();
    m_statisticsShown = false;
    m_statisticsText.clear();
    m_statisticsTitle.clear();
    m_time = {};
    emit statisticsChanged();
    emit timePanelChanged();
    emit resetDone();
}
