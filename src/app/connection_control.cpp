/*
 * Runs the gateway link's life cycle on the status bar's progress clocks. ConnectToggle chooses
 * between disconnectBranch and connectBranch; the connect path goes through applyChoice and
 * startConnecting. The connect clock's steps and end come back through onProgressTime and
 * onProgressTimeEnd: endOfConnecting brings the session up and StartReading starts the receive
 * clock. Receive steps keep asking for ESN, clock and ports until the reply handlers from
 * registerCodes set the g_Got flags. Link events from the spool are folded into an open
 * Retry/Cancel question, treated as the loss of a running session (with an optional timed
 * reconnect), or shown as failure boxes. m_questionOpen keeps to one question at a time.
 */
#include "connection_control.h"

#include "app/page_navigator.h"
#include "config/gateway_clock.h"
#include "config/system_info.h"
#include "link/c_spooling.h"
#include "model/esn_names.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"
#include "settings/connection_settings.h"
#include "settings/history_list.h"

#include <utility>

namespace {
constexpr int kConnectTimer = StatusProgress::kConnectTimer;
constexpr int kReceiveTimer = StatusProgress::kReceiveTimer;
constexpr int kWriteTimer = StatusProgress::kWriteTimer;
// The step interval a progress clock is switched to once its phase has nothing left to wait for,
// so the bar runs out quickly and its end handler comes sooner.
constexpr int kFastStepMs = 10;
constexpr int kClockTickMs = 1000;
// The wait before reconnecting counts down in seconds.
constexpr int kReconnectTickMs = 1000;
// The read sequence asks again on every seventh step of the receiving run.
constexpr int kRequestEverySteps = 7;
// The groups file of a gateway that has not told its ESN.
const QString kNoEsnGroupsFile = QStringLiteral("data/groups.grp");
} // namespace

// m_parts is declared first among the members, so the later initializers can already use
// m_parts.timers to create both timers.
ConnectionControl::ConnectionControl(Parts parts, QObject* parent)
    : QObject(parent), m_parts(std::move(parts)), m_clockTick(m_parts.timers.createTimer()),
      m_groupsFileName(kNoEsnGroupsFile), m_reconnectTimer(m_parts.timers.createTimer()) {
    m_clockTick->setInterval(kClockTickMs);
    m_reconnectTimer->setInterval(kReconnectTickMs);
    connect(m_reconnectTimer.get(), &Timer::timeout, this, &ConnectionControl::reconnectTick);
    connect(m_clockTick.get(), &Timer::timeout, this, &ConnectionControl::ClockUpdate);
    connect(&m_parts.progress, &StatusProgress::progressTime, this, &ConnectionControl::onProgressTime);
    connect(&m_parts.progress, &StatusProgress::progressTimeEnd, this, &ConnectionControl::onProgressTimeEnd);
    connect(&m_parts.spool, &CSpooling::onSplAction, this, &ConnectionControl::onLinkEvent);
    connect(&m_parts.clock, &GatewayClock::clockAnswered, this, [this] { g_GotClock = true; });
    // A reset model holds no ESN: the files named after the last one are no longer this gateway's.
    connect(&m_parts.model, &GatewayModel::modelReset, this, [this] {
        forgetGatewayFiles();
        emit gatewayFilesForgotten();
    });
    // Each reply handler captures this, so the dispatcher must not call them after this object is
    // destroyed.
    registerCodes();
}

ConnectionControl::~ConnectionControl() = default;

bool ConnectionControl::isClockTicking() const {
    return m_clockTick->isActive();
}

QString ConnectionControl::esn() const {
    return m_parts.model.esn();
}

void ConnectionControl::registerCodes() {
    ReplyDispatcher& dispatcher = m_parts.spool.dispatcher();
    dispatcher.registerCode(u"A_ESN", [this](const Message& message) { onIdentity(message); });
    dispatcher.registerCode(u"A_VER", [this](const Message& message) {
        m_parts.systemInfo.setSystemVersion(message.field(0));
        // A version reply also counts as identity, so it alone stops the R_ESN requests in
        // connectingStep and receivingStep.
        g_GotIdentity = true;
    });
    dispatcher.registerCode(u"A_PPR", [this](const Message& message) { onPortPresence(message); });
}

// "connect" forces the connect branch and "disconnect" forces the disconnect branch; any other
// text toggles on g_Connected. For example, an empty action while connected disconnects, and while
// not connected it opens the dialog.
void ConnectionControl::ConnectToggle(const QString& sAction, bool fAsk) {
    // While a lost link waits to be opened again the button reads "Disconnect": it ends the wait.
    // A connect starts afresh.
    if (cancelReconnect() && sAction != QLatin1String("connect")) {
        emit toolbarCaptionChanged(QStringLiteral("connect"), QStringLiteral("Connect"));
        m_parts.progress.setPanelText(QStringLiteral("Disconnected"));
        return;
    }
    if (sAction == QLatin1String("connect"))
        g_Connected = false;
    else if (sAction == QLatin1String("disconnect"))
        g_Connected = true;
    if (g_Connected)
        disconnectBranch();
    else
        connectBranch(fAsk);
}

QString ConnectionControl::linkName() const {
    if (m_parts.spool.ConnectMode() == QLatin1String("COM"))
        return m_parts.spool.serialDevice();
    return m_parts.spool.hostAddress().trimmed() + QLatin1Char(':') +
           QString::number(m_parts.spool.hostPort());
}

void ConnectionControl::disconnectBranch() {
    // m_losing is true only while loseLink calls in here, so only that path records
    // CloseReason::Lost.
    m_closeReason = m_losing ? CloseReason::Lost : CloseReason::Operator;
    // Raised before the ESN is cleared and the spool disconnects, and after closeReason is set, so
    // receivers can word their interruption lines with the right cause.
    emit linkClosing();
    m_parts.model.setEsn(QString());
    m_parts.progress.EndProgress(kWriteTimer);
    m_parts.progress.StartProgress(QStringLiteral("disconnect"));
    emit cdrDownloadFinishRequested();
    // Unlike the other callers, this one raises no gatewayFilesForgotten, so the CDR store keeps
    // the database the calls list shows.
    forgetGatewayFiles();
    g_GotPorts = g_GotClock = g_GotIdentity = g_Connected = false;
    m_parts.spool.dispatcher().setReceiving(false);
    callsListLoaded = false;
    m_clockTick->stop();
    m_parts.clock.clearDisplay();
    emit toolbarCaptionChanged(QStringLiteral("connect"), QStringLiteral("Connect"));
    m_parts.spool.Disconnect();
    // sessionChanged(false) is raised only when endOfConnecting had brought a session up; a failed
    // attempt does not raise it.
    const bool wasUp = std::exchange(m_sessionUp, false);
    emit linkClosed();
    if (wasUp)
        emit sessionChanged(false);
}

bool ConnectionControl::refuseReadOnly() {
    if (!m_readOnly)
        return false;
    m_parts.prompter.ask(Prompt::info(
        QStringLiteral("info"),
        QStringLiteral("This console is read-only: another console works with its data folder and keeps its "
                       "write journal. Connect from that console.")));
    return true;
}

void ConnectionControl::connectBranch(bool fAsk) {
    if (refuseReadOnly())
        return;
    // Without asking, the spool reopens with whatever InitCOM or InitNET last set; retries and
    // reconnects rely on this.
    if (!fAsk) {
        startConnecting();
        return;
    }
    if (!m_runDialog)
        return;
    m_runDialog([this](const ConnectionChoice& choice) {
        applyChoice(choice);
        // A cancelled dialog gives mode "ERR": applyChoice returns early and nothing starts.
        if (choice.g_Mode == QLatin1String("COM") || choice.g_Mode == QLatin1String("NET"))
            startConnecting();
    });
}

void ConnectionControl::connectTo(const ConnectionChoice& choice) {
    if (g_Connected || refuseReadOnly())
        return;
    cancelReconnect();
    applyChoice(choice);
    startConnecting();
}

void ConnectionControl::applyChoice(const ConnectionChoice& choice) {
    // This marks a choice as made even for "ERR"; only COM and NET choices are remembered for the
    // next dialog.
    connectionsettings::markChoiceMade(m_parts.paths.settingsFile());
    if (choice.g_Mode == QLatin1String("COM")) {
        // The serial link always opens at 115200 baud, 8N1, on the port the choice names.
        m_parts.spool.InitCOM(m_parts.serial, QStringLiteral("115200,n,8,1"), choice.g_com, 10240, 5120);
    } else if (choice.g_Mode == QLatin1String("NET")) {
        m_parts.spool.InitNET(choice.g_ip, choice.g_port);
    } else {
        return;
    }
    connectiondialog::rememberChoice(m_parts.paths, choice);
    g_GotIdentity = false;
}

void ConnectionControl::startConnecting() {
    // Whichever gateway answers, its records never go into the database of the one before.
    forgetGatewayFiles();
    emit gatewayFilesForgotten();
    m_parts.progress.StartProgress(QStringLiteral("connecting"));
    emit toolbarCaptionChanged(QStringLiteral("connect"), QStringLiteral("Disconnect"));
    // g_Connected goes true before the link is up, so a second toggle during connecting takes the
    // disconnect branch.
    g_Connected = true;
    emit cdrCountdownArmRequested();
    // From here the connect clock's steps arrive in connectingStep and its end in endOfConnecting.
    m_parts.spool.FillBuffer();
}

void ConnectionControl::onProgressTime(int tCode, int pIndex) {
    if (tCode == kConnectTimer)
        connectingStep(pIndex);
    else if (tCode == kReceiveTimer)
        receivingStep(pIndex);
}

void ConnectionControl::onProgressTimeEnd(int tCode) {
    if (tCode == kConnectTimer)
        endOfConnecting();
    else if (tCode == kReceiveTimer)
        endOfReceiving();
}

void ConnectionControl::connectingStep(int percent) {
    // Until the spool reports the link up, steps change nothing and the bar runs at its own pace
    // towards the timeout.
    if (!m_parts.spool.isConnected())
        return;
    // When the step number is a multiple of 50 (0, 50, 100), the model is reset and the ESN is
    // asked for unless an identity has already arrived.
    if (percent % 50 == 0) {
        m_parts.model.ResetGatewayModel();
        if (!g_GotIdentity)
            m_parts.spool.SendCommand(QStringLiteral("R_ESN"));
    }
    // Set on every step once the link is up, so connecting ends soon after the link opens.
    m_parts.progress.setProgressSpeed(kConnectTimer, kFastStepMs);
}

void ConnectionControl::endOfConnecting() {
    if (m_parts.spool.isConnected()) {
        m_sessionUp = true;
        emit sessionChanged(true);
        m_clockTick->start();
        m_parts.progress.StartProgress(QStringLiteral("connected"));
        emit toolbarCaptionChanged(QStringLiteral("connect"), QStringLiteral("Disconnect"));
        emit toolbarEnableChanged(QStringLiteral("connect"), true);
        StartReading();
        return;
    }
    // The attempt is given up now, so no connect goes on in the system behind the question.
    m_parts.spool.Disconnect();
    askRetry(
        QStringLiteral("Error: Time out, unable to connect to the gateway!!"), [this] { retryConnecting(); },
        [this] {
            ConnectToggle(QStringLiteral("disconnect"), true);
            m_parts.progress.setPanelText(QStringLiteral("Connection failed"));
        });
}

void ConnectionControl::StartReading() {
    if (!g_Connected)
        return;
    // Only the identity flag is reset; clock and ports already received are not asked for again.
    g_GotIdentity = false;
    m_parts.spool.SendCommand(QStringLiteral("R_ESN"));
    m_parts.progress.StartProgress(QStringLiteral("receive"));
}

// The requests go in a fixed order: identity, then clock, then ports. They are sent on steps 0, 7,
// 14 and so on; for example, if the ESN arrives at step 3 and the clock is still missing, R_CLK
// goes out at step 7.
void ConnectionControl::receivingStep(int percent) {
    QString request;
    if (!g_GotIdentity)
        request = QStringLiteral("R_ESN");
    else if (!g_GotClock)
        request = QStringLiteral("R_CLK");
    else if (!g_GotPorts)
        request = QStringLiteral("R_PPR");
    // Every answer is in, so the receive clock is sped up to reach endOfReceiving.
    if (request.isEmpty()) {
        m_parts.progress.setProgressSpeed(kReceiveTimer, kFastStepMs);
        return;
    }
    if (percent % kRequestEverySteps == 0)
        m_parts.spool.SendCommand(request);
}

void ConnectionControl::endOfReceiving() {
    // Success needs only the identity; a missing clock or port answer does not fail the read
    // sequence.
    if (g_GotIdentity) {
        m_parts.progress.StartProgress(QStringLiteral("connected"));
        emit openPageRequested(m_parts.navigator.getKetPressed());
        return;
    }
    askRetry(
        QStringLiteral("Error:unable to receive data from the gateway!!"),
        [this] {
            StartReading();
            m_parts.progress.setPanelText(QStringLiteral("Retrying Receiving..."));
        },
        [this] {
            ConnectToggle(QStringLiteral("disconnect"), true);
            m_parts.progress.setPanelText(QStringLiteral("Receiving failed"));
        });
}

// The old link is dropped first, then the connect branch reopens it without the dialog, using the
// last settings.
void ConnectionControl::retryConnecting() {
    m_parts.spool.Disconnect();
    ConnectToggle(QStringLiteral("connect"), false);
    m_parts.progress.setPanelText(QStringLiteral("Retrying Connecting..."));
}

void ConnectionControl::onLinkEvent(int splCode) {
    // These four codes count as a link loss; the other codes reach only the switch below.
    const bool linkLost = splCode == CSpooling::NetClosedByPeer || splCode == CSpooling::NetError ||
                          splCode == CSpooling::SerialOpenFailed || splCode == CSpooling::SerialDsrChanged;
    // A loss while a question is open is only noted, so that question's Retry starts a fresh
    // connection.
    if (linkLost && m_questionOpen) {
        m_linkLostDuringQuestion = true;
        return;
    }
    // A loss after the session came up is reported once, without a box; losses during connecting
    // fall through to the switch.
    if (linkLost && m_sessionUp && g_Connected) {
        loseLink(splCode);
        return;
    }
    switch (splCode) {
    case CSpooling::NetClosedByPeer:
        m_parts.progress.setPanelText(QStringLiteral("NET Disconnected"));
        // This empty action disconnects when g_Connected is set; otherwise it opens the connection
        // dialog.
        ConnectToggle(QString(), true);
        break;
    case CSpooling::NetError:
    case CSpooling::SerialOpenFailed:
        // The link is closed before the box, so its Cancel only updates the bar and panel.
        ConnectToggle(QStringLiteral("disconnect"), true);
        m_parts.progress.setPanelText(QStringLiteral("Connection error"));
        askRetry(
            QStringLiteral("Error: can't connect to the gateway ,please check your connection"),
            [this] { retryConnecting(); },
            [this] {
                m_parts.progress.StartProgress(QStringLiteral("disconnect"));
                m_parts.progress.setPanelText(QStringLiteral("Connection failed"));
            });
        break;
    case CSpooling::SerialDsrChanged:
        if (g_Connected)
            ConnectToggle(QString(), true);
        break;
    default:
        break;
    }
}

// The link of a running session is gone: the operator is told once, without a
// box (nothing is to be decided: Connect opens it again), and every operation on
// it ends with its own line. An error of an open link is a loss as well: the
// "can't connect" question is for a link that never opened.
void ConnectionControl::loseLink(int splCode) {
    // The notice is built before disconnecting, from the spool's current mode and address and the
    // injected wall clock m_now.
    const QString notice = QStringLiteral("Connection to ") + linkName() + QStringLiteral(" lost at ") +
                           m_now().toString(QStringLiteral("HH:mm:ss"));
    if (splCode == CSpooling::NetClosedByPeer)
        m_parts.progress.setPanelText(QStringLiteral("NET Disconnected"));
    m_losing = true;
    ConnectToggle(QStringLiteral("disconnect"), true);
    m_losing = false;
    // Raised after disconnectBranch has already emitted linkClosed.
    emit linkLost(notice);
    startReconnectWait();
}

// Reconnecting is the operator's choice (off by default): after the wait the link opens again with
// what it was opened with, exactly as the failure box's Retry does.
void ConnectionControl::startReconnectWait() {
    // The setting is read again at each loss, so a changed Reconnect value applies to the next
    // loss.
    const int seconds = connectionsettings::load(m_parts.paths.settingsFile()).reconnectSeconds;
    // With no wait, m_reconnectLeft stays 0 and reconnectIn() reports 0.
    if (seconds <= 0 || m_readOnly)
        return;
    m_reconnectLeft = seconds;
    // The caption reads "Disconnect" so that pressing it goes to ConnectToggle, which ends the
    // wait.
    emit toolbarCaptionChanged(QStringLiteral("connect"), QStringLiteral("Disconnect"));
    m_parts.progress.setPanelText(QStringLiteral("Reconnecting in %1 s").arg(m_reconnectLeft));
    m_reconnectTimer->start();
}

void ConnectionControl::reconnectTick() {
    // With 3 seconds, the ticks show 2 and then 1, and the third tick reaches 0 and reconnects.
    if (--m_reconnectLeft > 0) {
        m_parts.progress.setPanelText(QStringLiteral("Reconnecting in %1 s").arg(m_reconnectLeft));
        return;
    }
    // This stops the timer and zeroes the count, so the ConnectToggle below finds no wait running
    // and reconnectIn() reads 0.
    cancelReconnect();
    m_parts.spool.Disconnect();
    ConnectToggle(QStringLiteral("connect"), false);
    m_parts.progress.setPanelText(QStringLiteral("Reconnecting..."));
}

bool ConnectionControl::cancelReconnect() {
    m_reconnectTimer->stop();
    // Returns the old count, so the result is true only while a wait was running.
    return std::exchange(m_reconnectLeft, 0) > 0;
}

void ConnectionControl::askRetry(const QString& text, std::function<void()> onRetry,
                                 std::function<void()> onCancel) {
    // The later failure's text and callbacks are dropped; only the first question's answer acts.
    if (m_questionOpen)
        return; // folded into the question already open
    m_questionOpen = true;
    m_linkLostDuringQuestion = false;
    m_parts.prompter.ask(
        Prompt::retryCancel(QStringLiteral("Error"), text),
        [this, onRetry = std::move(onRetry), onCancel = std::move(onCancel)](Prompt::Button answer) {
            m_questionOpen = false;
            // If the link died while the box was open, Retry reconnects from scratch instead of
            // running the caller's onRetry (such as StartReading on a dead link).
            const bool linkLost = std::exchange(m_linkLostDuringQuestion, false);
            if (answer != Prompt::Button::Retry)
                onCancel();
            else if (linkLost)
                retryConnecting();
            else
                onRetry();
        });
}

void ConnectionControl::onIdentity(const Message& message) {
    const QString esn = message.field(0);
    m_parts.model.setEsn(esn);
    emit esnChanged(esn);
    // The ESN names this gateway's files (one that cannot name a file as it stands
    // through a stand-in of its own); without an ESN no gateway's files are used.
    if (esn.isEmpty()) {
        forgetGatewayFiles();
        emit gatewayFilesForgotten();
    } else {
        const QString programDir = m_parts.paths.programDir();
        // Both names come from esnnames for this ESN: the database path is made absolute in the
        // program folder, while the groups name stays relative to it.
        m_cdrDatabasePath = m_parts.paths.inProgramDir(esnnames::cdrDatabaseName(esn, programDir));
        m_groupsFileName = esnnames::groupsFileName(esn, programDir);
        emit cdrDatabaseChanged(m_cdrDatabasePath);
    }
    g_GotIdentity = true;
}

// This raises no signal; each caller except disconnectBranch emits gatewayFilesForgotten itself.
void ConnectionControl::forgetGatewayFiles() {
    m_cdrDatabasePath.clear();
    m_groupsFileName = kNoEsnGroupsFile;
}

void ConnectionControl::onPortPresence(const Message& message) {
    // Set before parsing, so any A_PPR reply ends the port requests, even an empty one.
    g_GotPorts = true;
    const QStringView presence = message.fieldText();
    // At most the first two port keys are set, each from the character at its position. For
    // example, "10" gives the first port GSM and the second ERR; a missing character also gives
    // ERR.
    for (int i = 1; i <= 2 && i <= m_parts.portKeys.size(); ++i) {
        const QString& key = m_parts.portKeys.at(i - 1);
        const int slave = nodekeys::slaveOfKey(key);
        const int module = nodekeys::moduleOfKey(key);
        const bool present = presence.size() >= i && presence.at(i - 1) == QLatin1Char('1');
        m_parts.model.setModuleType(slave, module, present ? QStringLiteral("GSM") : QStringLiteral("ERR"));
    }
    emit portsPresenceChanged();
}

void ConnectionControl::ClockUpdate() {
    // The panel shows the time only when the clock's tick returns true.
    if (m_parts.clock.tick())
        m_parts.progress.setPanelText(m_parts.clock.timeText(), QStringLiteral("time"));
}
