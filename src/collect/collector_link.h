#pragma once

#include "cdr/cdr_download.h"
#include "cdr/cdr_store.h"
#include "collect/connection_limit.h"
#include "collect/fleet_file.h"
#include "collect/store_target.h"
#include "link/c_spooling.h"
#include "progress/queue_progress_clock.h"
#include "seams/app_paths.h"
#include "seams/prompter.h"

#include <QDateTime>
#include <QObject>
#include <QSerialPort>
#include <memory>

class Timer;
class TimerSource;

// What the download would show the operator in a box becomes a log line here: nobody answers.
class LoggingPrompter final : public Prompter {
public:
    std::function<void(const Prompt&)> onPrompt;
    Ticket ask(const Prompt& prompt, Answer) override {
        if (onPrompt)
            onPrompt(prompt);
        return ++m_tickets;
    }
    void dismiss(Ticket) override {}

private:
    Ticket m_tickets = 0;
};

// One gateway of the fleet: its own link, CDR clock, store and the console's CDR download. Each
// round connects, asks the ESN, takes the gateway's lock in the store, downloads and lets go; a
// failed round is tried again after a delay that doubles up to a limit; a good round waits for the
// gateway's interval. Every link works on its own, so one gateway's trouble never holds up another.
// A round waits for its turn to connect when the fleet shares a ConnectionLimit (the state "queued");
// the time limits run from the connection's start.
class CollectorLink : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Queued, Connecting, Identifying, Downloading, Waiting, Stopped };

    struct Parts {
        TimerSource& timers;
        AppPaths paths;
        StoreTarget store;
        QString dateFormat = QStringLiteral("0");
        ConnectionLimit* connections = nullptr; // none: every round connects at once
    };

    struct Status {
        QString esn;
        QDateTime lastDownload; // end of the last download that ran to its end
        qint64 lastRecords = 0; // records that download stored
        qint64 stored = 0;      // records stored since the status began
        qint64 pending = -1;    // records acknowledged but not yet confirmed, -1 unknown
        QString lastError;
        QDateTime lastErrorAt;
    };

    // Time limits, named so tests can shorten them.
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kIdentityTimeoutMs = 10000;
    static constexpr int kFirstRetryMs = 5000;
    static constexpr int kLongestRetryMs = 300000;

    CollectorLink(const FleetGateway& gateway, Parts parts, QObject* parent = nullptr);
    ~CollectorLink() override;

    // Starts the first round now; with once, that round is the only one.
    void start(bool once = false);
    // Ends the link: a download finishes the record in flight first. stopped() follows.
    void stop();

    State state() const { return m_state; }
    bool isStopped() const { return m_state == State::Stopped; }
    // The last round failed (reason in status().lastError).
    bool lastRoundFailed() const { return m_lastRoundFailed; }
    const FleetGateway& gateway() const { return m_gateway; }
    const Status& status() const { return m_status; }
    void setStatus(const Status& status) { m_status = status; }
    static QString stateName(State state);
    // The delay before the next try after n failed rounds in a row (n >= 1).
    static int retryDelayMs(int failures, int firstMs = kFirstRetryMs, int longestMs = kLongestRetryMs);
    void setRetryDelays(int firstMs, int longestMs);
    void setTimeouts(int connectMs, int identityMs);

    CdrStore& store() { return m_store; }
    CdrDownload& download() { return m_download; }
    CSpooling& spool() { return m_spool; }

signals:
    // One line for the log (without the gateway's name).
    void event(const QString& text);
    void statusChanged();
    void stopped();

private:
    void round();
    void connectNow();
    void endConnection();
    void onLinkEvent(int code);
    void onConnected();
    void onIdentity(const QString& esn);
    void onDownloadEnded();
    void onPrompt(const Prompt& prompt);
    void fail(const QString& reason);
    void endRound(int nextInMs);
    void setState(State state);
    void log(const QString& text) { emit event(text); }

    FleetGateway m_gateway;
    Parts m_parts;
    CSpooling m_spool;
    QSerialPort m_serial;
    QueueProgressClock m_bar;
    LoggingPrompter m_prompter;
    CdrStore m_store;
    CdrDownload m_download;
    std::unique_ptr<Timer> m_deadline; // connecting or identifying
    std::unique_ptr<Timer> m_next;     // the next round
    State m_state = State::Idle;
    ConnectionLimit::Ticket m_turn = 0; // asked or held; 0 for none
    Status m_status;
    bool m_once = false;
    bool m_stopping = false;
    bool m_linkLost = false;
    bool m_lastRoundFailed = false;
    QString m_storeError;
    int m_failures = 0;
    int m_firstRetryMs = kFirstRetryMs;
    int m_longestRetryMs = kLongestRetryMs;
    int m_connectTimeoutMs = kConnectTimeoutMs;
    int m_identityTimeoutMs = kIdentityTimeoutMs;
};
