#pragma once

#include "app/connection_choice.h"
#include "seams/app_paths.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class CSpooling;
class GatewayClock;
class GatewayModel;
class Message;
class PageNavigator;
class Prompter;
class QSerialPort;
class StatusProgress;
class SystemInfo;
class Timer;
class TimerSource;

// Decides when the link opens and closes and what happens right after: the
// connect/disconnect toggle, the connecting and receiving steps paced by the
// status bar's clocks, the read sequence (identity, clock, ports), the
// failure boxes with Retry/Cancel, the reactions to link events and the
// one-second gateway clock tick.
class ConnectionControl : public QObject {
    Q_OBJECT
public:
    // Shows the connection dialog and calls back with the operator's choice.
    using DialogRunner = std::function<void(std::function<void(const ConnectionChoice&)>)>;

    struct Parts {
        AppPaths paths;
        TimerSource& timers;
        Prompter& prompter;
        CSpooling& spool;
        QSerialPort& serial;
        StatusProgress& progress;
        GatewayModel& model;
        GatewayClock& clock;
        SystemInfo& systemInfo;
        PageNavigator& navigator;
        const QStringList& portKeys;
    };

    explicit ConnectionControl(Parts parts, QObject* parent = nullptr);
    ~ConnectionControl() override;

    void setDialogRunner(DialogRunner runner) { m_runDialog = std::move(runner); }

    void ConnectToggle(const QString& sAction, bool fAsk);
    // Opens the link the operator named outside the dialog (the command line), exactly as if it had
    // been chosen in the dialog; nothing happens while a link is open.
    void connectTo(const ConnectionChoice& choice);
    void StartReading();
    void ClockUpdate();

    bool g_Connected = false;
    bool g_GotIdentity = false;
    bool g_GotClock = false;
    bool g_GotPorts = false;
    bool callsListLoaded = false;

    QString esn() const;
    // The files of the gateway whose ESN arrived on this connection. Until then, and
    // after a disconnect or a model reset, the groups file is the one of a gateway
    // without ESN and the database path is empty: never the files of the gateway
    // before. The groups file name is relative to the program folder.
    QString groupsFileName() const { return m_groupsFileName; }
    QString cdrDatabasePath() const { return m_cdrDatabasePath; }
    bool isClockTicking() const;

signals:
    void toolbarCaptionChanged(const QString& sKey, const QString& sCaption);
    void toolbarEnableChanged(const QString& sKey, bool fEnable);
    // The read sequence ended: run the toolbar action of this page key.
    void openPageRequested(const QString& sKey);
    void esnChanged(const QString& esn);
    // The ESN named the CDR database: the calls page reloads when it is shown.
    void cdrDatabaseChanged(const QString& path);
    // A connection starts, the model is reset or the gateway reports an empty ESN:
    // the CDR store lets go of the last gateway's database, so records that arrive
    // before an ESN go to the file for records without ESN. (A disconnect alone
    // leaves the store as it is: the calls list still shows that database.)
    void gatewayFilesForgotten();
    void portsPresenceChanged();
    void cdrDownloadFinishRequested();
    void cdrCountdownArmRequested();
    // The link was closed (by the operator, the peer or a failure): every
    // operation riding on it ends quietly.
    void linkClosed();

private:
    void registerCodes();
    void connectBranch(bool fAsk);
    void startConnecting();
    void disconnectBranch();
    void onProgressTime(int tCode, int pIndex);
    void onProgressTimeEnd(int tCode);
    void connectingStep(int percent);
    void receivingStep(int percent);
    void endOfConnecting();
    void endOfReceiving();
    void onLinkEvent(int splCode);
    void askRetry(const QString& text, std::function<void()> onRetry, std::function<void()> onCancel);
    void retryConnecting();
    void onIdentity(const Message& message);
    void forgetGatewayFiles();
    void onPortPresence(const Message& message);
    void applyChoice(const ConnectionChoice& choice);

    Parts m_parts;
    DialogRunner m_runDialog;
    // One connection attempt has one question: a failure while it is open is
    // folded into it, and its Retry then starts a fresh connection.
    bool m_questionOpen = false;
    bool m_linkLostDuringQuestion = false;
    std::unique_ptr<Timer> m_clockTick;
    QString m_groupsFileName;
    QString m_cdrDatabasePath;
};
