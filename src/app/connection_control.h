#pragma once

#include "app/connection_choice.h"
#include "seams/app_paths.h"

#include <QDateTime>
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
    // The computer's clock, for the time a lost link is reported with.
    void setWallClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // Why the link last closed: the operator (or a failure box's Cancel) closed it, or
    // the link of a session that had come up was lost (peer closed, device gone, error).
    enum class CloseReason { Operator, Lost };
    CloseReason closeReason() const { return m_closeReason; }
    // The link's address as the operator named it: "127.0.0.1:4001" or the serial device.
    QString linkName() const;
    // True from the end of connecting with the link up until the disconnect sequence.
    bool isSessionUp() const { return m_sessionUp; }

    // A read-only console (another one writes its data folder) never opens a link: every line that
    // reaches a gateway is noted in the write journal first, and this console may not write it.
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool isReadOnly() const { return m_readOnly; }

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
    // Seconds left before a lost link is opened again on its own (Reconnect in Setting.xml);
    // 0 while no such wait runs.
    int reconnectIn() const { return m_reconnectLeft; }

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
    // operation riding on it ends; closeReason() tells why.
    void linkClosed();
    // The disconnect sequence starts: operations still running end now, each with its line.
    void linkClosing();
    // The session came up (the link is open and the read sequence starts) or ended.
    void sessionChanged(bool up);
    // The link of a session that had come up was lost: one notice for the operator,
    // such as "Connection to 127.0.0.1:4001 lost at 19:02:11". Raised after linkClosed.
    void linkLost(const QString& notice);

private:
    void registerCodes();
    void connectBranch(bool fAsk);
    // True (and the operator told why) when this console may not connect.
    bool refuseReadOnly();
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
    void loseLink(int splCode);
    void startReconnectWait();
    void reconnectTick();
    // Ends a wait to reconnect; true when one was running.
    bool cancelReconnect();

    Parts m_parts;
    DialogRunner m_runDialog;
    // One connection attempt has one question: a failure while it is open is
    // folded into it, and its Retry then starts a fresh connection.
    bool m_questionOpen = false;
    bool m_linkLostDuringQuestion = false;
    std::unique_ptr<Timer> m_clockTick;
    QString m_groupsFileName;
    QString m_cdrDatabasePath;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    CloseReason m_closeReason = CloseReason::Operator;
    bool m_sessionUp = false;
    bool m_losing = false;
    bool m_readOnly = false;
    std::unique_ptr<Timer> m_reconnectTimer;
    int m_reconnectLeft = 0;
};
