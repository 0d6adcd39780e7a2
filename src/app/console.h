#pragma once

#include "app/connection_control.h"
#include "app/page_navigator.h"
#include "cdr/calls_list_model.h"
#include "cdr/calls_report.h"
#include "cdr/cdr_download.h"
#include "cdr/cdr_store.h"
#include "config/allocation_settings.h"
#include "config/dela_settings.h"
#include "config/gateway_clock.h"
#include "config/isdn_settings.h"
#include "config/port_editor.h"
#include "config/sim_editor.h"
#include "config/system_info.h"
#include "diag/diagnostics.h"
#include "link/c_spooling.h"
#include "model/gateway_model.h"
#include "model/groups_tables.h"
#include "model/groups_tree.h"
#include "model/refresh_list.h"
#include "model/request_queue.h"
#include "model/write_queue.h"
#include "monitor/gateway_monitor.h"
#include "monitor/status_model.h"
#include "progress/queue_progress_clock.h"
#include "progress/status_progress.h"
#include "seams/app_paths.h"
#include "settings/cdr_settings.h"

#include <QObject>
#include <QSerialPort>
#include <QStringList>

class Prompter;
class TimerSource;

// Everything the console knows and does, without its windows: the link and
// its transports, the models and the controllers. The main window shows it.
class Console : public QObject {
    Q_OBJECT
public:
    Console(AppPaths paths, TimerSource& timers, Prompter& prompter, QObject* parent = nullptr);
    ~Console() override;

    const AppPaths& paths() const { return m_paths; }
    TimerSource& timers() { return m_timers; }
    Prompter& prompter() { return m_prompter; }

    CSpooling& objSpool() { return m_spool; }
    QSerialPort& MSComm() { return m_serial; }
    SystemInfo& systemInfo() { return m_systemInfo; }
    PageNavigator& navigator() { return m_navigator; }
    StatusProgress& progress() { return m_progress; }
    GatewayModel& model() { return m_model; }
    GatewayClock& clock() { return m_clock; }
    ConnectionControl& connection() { return *m_connection; }
    CdrSettings& cdrSettings() { return m_cdrSettings; }
    // The clocks of the loading bar (prgLoading), the CDR bar and the monitor bar.
    QueueProgressClock& loadingBar() { return m_loadingBar; }
    QueueProgressClock& cdrBar() { return m_cdrBar; }
    QueueProgressClock& monitorBar() { return m_monitorBar; }
    RequestQueue& requests() { return m_requests; }
    WriteQueue& writes() { return m_writes; }
    RefreshList& refreshList() { return m_refreshList; }
    StatusModel& status() { return m_status; }
    GroupsTables& groupsTables() { return m_groupsTables; }
    GroupsTree& groupsTree() { return m_groupsTree; }
    PortEditor& portEditor() { return m_portEditor; }
    SimEditor& simEditor() { return m_simEditor; }

    // Reads this gateway's groups file and rebuilds the groups tree from it,
    // or in the default layout when there is none.
    void reloadGroups();
    // The configuration page of this remembered toolbar key ("tsl", "dela")
    // acts as when shown: reads what it does not hold.
    void refreshShownPage(const QString& sKey);
    GatewayMonitor& monitor() { return *m_monitor; }
    Diagnostics& diagnostics() { return *m_diagnostics; }
    IsdnSettings& isdn() { return m_isdn; }
    allocation::AllocationSettings& allocation() { return m_allocation; }
    DelaSettings& dela() { return m_dela; }
    // Call records: the store of the connected gateway, its calls list, the download and the calls page
    // logic.
    CdrStore& cdrStore() { return m_cdrStore; }
    CallsListModel& callsList() { return m_callsList; }
    CdrDownload& cdrDownload() { return m_cdrDownload; }
    CallsReport& callsReport() { return m_callsReport; }

    // Reads the CDR section of Setting.xml, writing back missing defaults.
    void loadCdrSettings();

    // cmbHSTPortKey: the port keys the read sequence and the monitor walk.
    const QStringList& portKeys() const { return m_portKeys; }
    void fillPortKeys();

    // "data/Monitor<ESN>.db": a gateway's port timeline and alarms (named as esnnames::fileName names it).
    static QString monitorHistoryName(const QString& esn, const QString& programDir = QString());

    // The text of the About box.
    QString aboutText() const;

    // Closes the link before the program ends.
    void release();

    // Another console writes this data folder: this one writes no settings file and never connects
    // (nothing it sends could be journaled). Set before the main window is built.
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_connection->isReadOnly(); }

    // The lines of the operations the last link close ended (a read, a write, a
    // CDR download), one each, in the operator's words.
    const QStringList& interruptedOperations() const { return m_interrupted; }

signals:
    // The link closed and ended these running operations (empty when none ran).
    void operationsInterrupted(const QStringList& lines);

private:
    void registerCodes();
    void connectProgress();
    void connectCallRecords();

    AppPaths m_paths;
    TimerSource& m_timers;
    Prompter& m_prompter;
    QSerialPort m_serial;
    CSpooling m_spool;
    SystemInfo m_systemInfo;
    PageNavigator m_navigator;
    QStringList m_portKeys;
    StatusProgress m_progress;
    GatewayModel m_model;
    GatewayClock m_clock;
    CdrSettings m_cdrSettings;
    QueueProgressClock m_loadingBar;
    QueueProgressClock m_cdrBar;
    QueueProgressClock m_monitorBar;
    RequestQueue m_requests;
    WriteQueue m_writes;
    RefreshList m_refreshList;
    StatusModel m_status;
    GroupsTables m_groupsTables;
    GroupsTree m_groupsTree;
    PortEditor m_portEditor;
    SimEditor m_simEditor;
    IsdnSettings m_isdn;
    allocation::AllocationSettings m_allocation;
    DelaSettings m_dela;
    CdrStore m_cdrStore;
    CallsListModel m_callsList;
    CdrDownload m_cdrDownload;
    CallsReport m_callsReport;
    std::unique_ptr<ConnectionControl> m_connection;
    std::unique_ptr<TonePlayer> m_tones;
    std::unique_ptr<GatewayMonitor> m_monitor;
    void connectMonitor();
    std::unique_ptr<Diagnostics> m_diagnostics;
    QStringList m_interrupted;
};
