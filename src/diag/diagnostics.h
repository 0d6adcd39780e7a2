#pragma once

#include "command_file_loader.h"
#include "debug_console.h"
#include "debug_log.h"
#include "direct_write_journal.h"
#include "journal_table_model.h"
#include "link/c_spooling.h"
#include "net_forwarder.h"
#include "seams/app_paths.h"
#include "session_recording.h"
#include "write_journal_store.h"

#include <QObject>
#include <functional>

class Prompter;
class QSerialPort;
class StatusProgress;
class TimerSource;
class WriteQueue;

// The diagnostics of the console, composed: the debug log and its page's
// actions, net forwarding, the command file loader, and session recording
// and replay, all wired to the link; the write journal (data/WriteJournal.db),
// which notes every command line written to a gateway, by the write queue or
// outside it, and its table.
class Diagnostics : public QObject {
    Q_OBJECT
public:
    struct Parts {
        const AppPaths& paths;
        TimerSource& timers;
        Prompter& prompter;
        CSpooling& spool;
        QSerialPort& serial;
        StatusProgress& progress;
        WriteQueue& writes;
        // The connected gateway's ESN, for the write journal (empty until told).
        std::function<QString()> esn = {};
    };
    // The settings (Setting.xml) section and key of the relay's listen
    // address; empty or missing means the loopback interface.
    static constexpr const char* kForwardSection = "NetForward";
    static constexpr const char* kListenAddressKey = "ListenAddress";

    // The link reads at most this much per turn of the event loop, so a flood
    // from the gateway, logged line by line, never holds the window for long.
    static constexpr qint64 kLinkReadChunk = CSpooling::kReadChunk;

    explicit Diagnostics(const Parts& parts, QObject* parent = nullptr);
    ~Diagnostics() override;

    DebugLog& log() { return m_log; }
    DebugConsole& debugConsole() { return m_console; }
    NetForwarder& forwarder() { return m_forwarder; }
    CommandFileLoader& loader() { return m_loader; }
    SessionRecorder& recorder() { return m_recorder; }
    SessionReplayer& replayer() { return m_replayer; }
    WriteJournalStore& journal() { return m_journal; }
    JournalTableModel& journalTable() { return m_journalTable; }
    DirectWriteJournal& directWrites() { return m_directWrites; }

    // "Record" / stop recording. False when the session file cannot be
    // created or completed: the operator is told which file and why, and
    // nothing records any more. A recording stops by itself when its file
    // reaches the limit of Setting.xml (section "Session", key "RecordLimitKB",
    // never above what Replay reads): the file is saved and the operator told.
    bool startRecording(const QString& path);
    bool stopRecording();
    // "Replay" of a session file. False when it cannot be read or holds no
    // received line: the operator is told, and a replay already running goes
    // on. A file that fails later, or turns out to hold no received line, is
    // told when the replay ends.
    bool startReplay(const QString& path, bool recordedPace);
    // The replay stands in for the gateway: it ends when the real link opens or closes.
    // Lines sent outside the write queue and still waiting for an answer get none any more.
    void linkChanged() {
        m_replayer.stop();
        m_directWrites.linkClosed();
    }

signals:
    // A recording has ended, whatever ended it.
    void recordingStopped();
    // A new connection came up: the lines typed for the gateway before are void.
    void gatewayReset();

private:
    void connectJournal(const std::function<QString()>& esn);
    void recordingFull();
    void replayFinished(bool completed);

    AppPaths m_paths;
    Prompter& m_prompter;
    CSpooling& m_spool;
    WriteQueue& m_writes;
    DebugLog m_log;
    DebugConsole m_console;
    NetForwarder m_forwarder;
    CommandFileLoader m_loader;
    SessionRecorder m_recorder;
    SessionReplayer m_replayer;
    QString m_replayPath;
    WriteJournalStore m_journal;
    JournalTableModel m_journalTable;
    DirectWriteJournal m_directWrites;
};
