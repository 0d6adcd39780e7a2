#include "console.h"

#include "app/version.h"
#include "cdr/cdr_conversion.h"
#include "config/port_settings_codec.h"
#include "config/sim_settings_codec.h"
#include "model/esn_names.h"
#include "seams/prompter.h"
#include "seams/tone_player.h"
#include "settings/date_display.h"
#include "settings/settings_file.h"
#include "settings/settings_notifier.h"

namespace {

// The short status lines, which change nothing.
void registerStatusLines(ReplyDispatcher& dispatcher) {
    for (const char16_t* code : {u"B_OK", u"P_OK", u"B_ER", u"P_ER"}) {
        dispatcher.registerCode(code, [&dispatcher](const Message& message) {
            Fields fields = message.fields();
            fields[0] = message.code().toString();
            dispatcher.RealTimeUpdate(QStringLiteral("STATUS"), fields);
        });
    }
}

} // namespace

Console::Console(AppPaths paths, TimerSource& timers, Prompter& prompter, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_timers(timers), m_prompter(prompter), m_spool(timers),
      m_progress(timers), m_loadingBar(timers, QueueProgressClock::Variant::LoadingBar),
      m_cdrBar(timers, QueueProgressClock::Variant::CdrBar),
      m_monitorBar(timers, QueueProgressClock::Variant::MonitorBar),
      m_requests(m_spool, m_loadingBar, prompter), m_writes(m_spool, m_progress, prompter),
      m_refreshList(m_spool, m_monitorBar), m_status(m_model),
      m_groupsTree(m_model, m_groupsTables, m_requests, prompter),
      m_portEditor({m_spool, m_model, m_groupsTables, m_groupsTree, m_requests, m_writes, prompter}),
      m_simEditor({m_spool, m_model, m_groupsTables, m_groupsTree, m_requests, m_writes, prompter}),
      m_isdn({m_spool, m_requests, m_writes, m_progress, prompter, m_model, m_systemInfo, m_clock, timers}),
      m_allocation({m_spool, m_requests, m_writes, m_progress, prompter, m_model}),
      m_dela({m_spool, m_requests, m_writes, m_progress, prompter, m_model}),
      m_cdrStore(m_paths.cdrTemplate()), m_cdrDownload({m_spool, m_cdrBar, timers, prompter, m_cdrStore}),
      m_callsReport({m_paths, m_cdrStore, m_callsList, m_cdrDownload, m_cdrBar, prompter, m_cdrSettings}) {
    m_loadingBar.setVisible(false);
    m_monitorBar.setVisible(false);
    m_tones = createAudioTonePlayer();
    m_monitor = std::make_unique<GatewayMonitor>(GatewayMonitor::Parts{
        m_spool, m_timers, m_prompter, *m_tones, m_model, m_status, m_requests, m_refreshList, m_monitorBar,
        m_paths.settingsFile(), [this] { return m_portKeys; }});
    registerCodes();
    connectProgress();
    m_diagnostics = std::make_unique<Diagnostics>(Diagnostics::Parts{m_paths, m_timers, m_prompter, m_spool,
                                                                     m_serial, m_progress, m_writes,
                                                                     [this] { return m_model.esn(); }});
    connect(&m_model, &GatewayModel::modelReset, m_diagnostics.get(), &Diagnostics::gatewayReset);
    m_connection = std::make_unique<ConnectionControl>(
        ConnectionControl::Parts{m_paths, m_timers, m_prompter, m_spool, m_serial, m_progress, m_model,
                                 m_clock, m_systemInfo, m_navigator, m_portKeys});
    connect(m_connection.get(), &ConnectionControl::portsPresenceChanged, &m_status,
            &StatusModel::UpdateCDMA);
    // Port presence only tells GSM from no module: a CDMA module is known once its port settings are
    // read, so the monitor marks it then.
    connect(&m_model, &GatewayModel::portChanged, &m_status, [this](int slave, int module) {
        if (m_model.moduleType(slave, module) == u"CDM")
            m_status.UpdateCDMA();
    });
    connect(m_connection.get(), &ConnectionControl::portsPresenceChanged, this, &Console::reloadGroups);
    // At the end of a connection's reads the page shown acts as when it was
    // first shown: a configuration page reads this gateway's values again.
    connect(m_connection.get(), &ConnectionControl::openPageRequested, this, &Console::refreshShownPage);
    m_groupsTree.setMainPageShown([this] { return m_navigator.getKetPressed() == QLatin1String("main"); });
    m_groupsTree.BuildGroupsTree(false);
    // Every operation the operator started ends with one line saying what became of it.
    connect(m_connection.get(), &ConnectionControl::linkClosing, this, [this] {
        const QString cause = m_connection->closeReason() == ConnectionControl::CloseReason::Lost
                                  ? QStringLiteral("the lost connection")
                                  : QStringLiteral("the disconnect");
        m_interrupted.clear();
        for (const QString& line :
             {m_requests.interrupt(cause), m_writes.interrupt(cause), m_cdrDownload.interrupt(cause)})
            if (!line.isEmpty())
                m_interrupted << line;
        emit operationsInterrupted(m_interrupted);
    });
    // Nothing rides on a closed link: reads, writes and the monitor's refresh end quietly.
    connect(m_connection.get(), &ConnectionControl::linkClosed, this, [this] {
        m_requests.cancel();
        m_writes.cancel();
        m_refreshList.cancel();
    });
    // The connect button changes caption when the link opens or closes.
    connect(m_connection.get(), &ConnectionControl::toolbarCaptionChanged, m_diagnostics.get(),
            [this](const QString& key) {
                if (key == QLatin1String("connect"))
                    m_diagnostics->linkChanged();
            });
    connect(&m_spool.dispatcher(), &ReplyDispatcher::receivingStarted, this,
            [this] { m_progress.setPanelText(QStringLiteral("Receiving Data...")); });
    connectMonitor();
    connectCallRecords();
    // A settings file that cannot be read or saved is shown once, after the operation that found it.
    connect(
        &SettingsNotifier::instance(), &SettingsNotifier::problem, this,
        [this](const QString&, const QString& text) {
            m_prompter.ask({QStringLiteral("Warning"), text, Prompt::Icon::Warning});
        },
        Qt::QueuedConnection);
}

void Console::connectMonitor() {
    // While a read or a write runs the monitor sends nothing of its own.
    auto busy = std::make_shared<std::pair<bool, bool>>(false, false);
    const auto update = [this, busy] { m_monitor->setQueueBusy(busy->first || busy->second); };
    connect(&m_requests, &RequestQueue::formEnableRequested, this, [busy, update](bool enable) {
        busy->first = !enable;
        update();
    });
    connect(&m_progress, &StatusProgress::otherBarsPaused, this, [busy, update] {
        busy->second = true;
        update();
    });
    const auto writeEnded = [busy, update] {
        busy->second = false;
        update();
    };
    connect(&m_progress, &StatusProgress::writeEnded, this, writeEnded);
    connect(&m_clock, &GatewayClock::displayChanged, this, [this] {
        const GatewayClock::Display& shown = m_clock.display();
        m_monitor->setClock(shown.hour, shown.minute, shown.second, m_clock.monitorDate());
    });
    connect(m_connection.get(), &ConnectionControl::esnChanged, m_monitor.get(), &GatewayMonitor::setEsn);
    // The port timeline and the alarms of a gateway live in its own history file beside its CDR
    // database; connecting to it again brings its timeline back.
    connect(m_connection.get(), &ConnectionControl::esnChanged, this, [this](const QString& esn) {
        m_monitor->attachHistory(
            esn.isEmpty() ? QString() : m_paths.inProgramDir(monitorHistoryName(esn, m_paths.programDir())));
    });
    connect(m_connection.get(), &ConnectionControl::gatewayFilesForgotten, this,
            [this] { m_monitor->attachHistory(QString()); });
    connect(m_connection.get(), &ConnectionControl::linkClosed, m_monitor.get(), &GatewayMonitor::linkClosed);
    connect(m_connection.get(), &ConnectionControl::sessionChanged, m_monitor.get(),
            &GatewayMonitor::setConnected);
    // Every call stored counts for its SIM's answer rate, in the order the calls were made; a download's
    // calls are judged when it ends.
    connect(&m_cdrStore, &CdrStore::recordStored, this, [this](const CdrRecord& record) {
        const QString duration = record[CdrRecord::Duration].trimmed();
        const auto originated = cdrconv::momentOf(record[CdrRecord::OriginateTime], m_cdrDownload.dayFirst());
        m_monitor->alarms().callRecorded(record[CdrRecord::port].toInt(), record[CdrRecord::sim].toInt(),
                                         originated ? originated->toMSecsSinceEpoch() : -1,
                                         !duration.isEmpty() && duration != QLatin1String("0"));
    });
    connect(&m_cdrDownload, &CdrDownload::activeChanged, this,
            [this](bool active) { m_monitor->alarms().setDownloading(active); });
}

QString Console::monitorHistoryName(const QString& esn, const QString& programDir) {
    return esnnames::fileName(u"data/Monitor", esn, u".db", programDir);
}

void Console::connectCallRecords() {
    // Before any ESN the records go to a file of their own in the program folder.
    m_cdrStore.setFallbackPath(m_paths.inProgramDir(QStringLiteral("CDR_NO_ESN.mdb")));
    connect(m_connection.get(), &ConnectionControl::cdrDownloadFinishRequested, this, [this] {
        m_cdrDownload.Finish();
        m_callsReport.disconnected();
    });
    connect(m_connection.get(), &ConnectionControl::cdrCountdownArmRequested, &m_cdrDownload,
            &CdrDownload::ArmCountdown);
    connect(m_connection.get(), &ConnectionControl::cdrDatabaseChanged, &m_cdrStore, &CdrStore::setPath);
    connect(m_connection.get(), &ConnectionControl::gatewayFilesForgotten, &m_cdrStore,
            [this] { m_cdrStore.setPath(QString()); });
    // On a server the store keeps every gateway's records apart by ESN.
    connect(m_connection.get(), &ConnectionControl::esnChanged, &m_callsReport, &CallsReport::setStoreEsn);
    m_callsReport.setEsnSource([this] { return m_model.esn(); });
    m_callsReport.setClockSource([this] { return m_clock.texts(); });
}

void Console::registerCodes() {
    ReplyDispatcher& dispatcher = m_spool.dispatcher();
    // Acknowledgements go to the write queue, whichever line carries them.
    dispatcher.registerCode(u"OK", [this](const Message&) { m_writes.acknowledge(true); });
    dispatcher.registerCode(u"ERROR", [this](const Message&) {
        m_refreshList.statusAnswered();
        m_writes.acknowledge(false);
    });
    registerStatusLines(dispatcher);
    m_systemInfo.registerCodes(dispatcher);
    m_clock.registerCodes(dispatcher);
    portsettings::registerCodes(dispatcher, m_model);
    simsettings::registerCodes(dispatcher, m_model);
    isdn::registerCodes(dispatcher, m_model);
    m_allocation.registerCodes(dispatcher);
    m_dela.registerCodes(dispatcher);
    m_cdrDownload.registerCodes(dispatcher);
    m_status.registerCodes(
        dispatcher, [this](bool isOK) { m_writes.acknowledge(isOK); },
        [this] { m_refreshList.statusAnswered(); });
    m_monitor->registerCodes(dispatcher);
}

void Console::connectProgress() {
    // A write pauses the CDR and monitor bars until it ends, however it ends;
    // the status progress raises exactly one writeEnded per otherBarsPaused.
    const auto pauseOthers = [this](bool pause) {
        m_cdrBar.PauseProgress(pause);
        m_monitorBar.PauseProgress(pause);
    };
    connect(&m_progress, &StatusProgress::otherBarsPaused, this, [pauseOthers] { pauseOthers(true); });
    connect(&m_progress, &StatusProgress::writeEnded, this, [pauseOthers] { pauseOthers(false); });
}

void Console::refreshShownPage(const QString& sKey) {
    const QString key = sKey.toLower();
    if (key == QLatin1String("tsl"))
        m_allocation.pageShown();
    else if (key == QLatin1String("dela"))
        m_dela.pageShown();
}

void Console::reloadGroups() {
    const bool found =
        m_groupsTables.LoadGroupsFile(m_paths.inProgramDir(m_connection->groupsFileName()), true);
    m_groupsTree.BuildGroupsTree(found);
}

void Console::loadCdrSettings() {
    m_cdrSettings = CdrSettings::loadAtStart(m_paths);
    m_clock.setDateFormat(m_cdrSettings.DateFormat);
    // The console's own views (journal, alarms, timelines, statistics) write dates in the same order.
    const datedisplay::DateOrder order = datedisplay::orderOf(m_cdrSettings.DateFormat);
    m_diagnostics->journalTable().setDateOrder(order);
    m_monitor->alarms().setDateOrder(order);
    m_monitor->timeline().setDateOrder(order);
    m_cdrDownload.setDateFormat(m_cdrSettings.DateFormat);
    m_cdrDownload.setDownLimit(m_cdrSettings.DownLimit);
    // A store the settings name but that names no server leaves the records in the data folder.
    m_callsReport.useStore(m_cdrSettings.Store);
}

Console::~Console() {
    release();
}

void Console::fillPortKeys() {
    m_portKeys = {QStringLiteral("11"), QStringLiteral("12")};
}

QString Console::aboutText() const {
    return QStringLiteral("Halyard System  ver. ") + QLatin1String(apptexts::kVersion) + QLatin1Char('\n') +
           QStringLiteral("Hardware Version: V3.x  ") + m_systemInfo.systemVersion();
}

void Console::setReadOnly(bool readOnly) {
    SettingsFile::setReadOnly(readOnly);
    m_connection->setReadOnly(readOnly);
}

void Console::release() {
    m_spool.Disconnect();
}
