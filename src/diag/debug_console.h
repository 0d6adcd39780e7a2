#pragma once

#include "debug_log.h"
#include "log_search.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

class CSpooling;
class Prompter;

// The actions of the debug page: SEND, Analyze, Binary, Search, Clear Buffer,
// Save To File and Set Filter. The page's view reads its controls and calls
// these; the log itself is DebugLog.
class DebugConsole : public QObject {
    Q_OBJECT
public:
    // Writes raw bytes to the serial line; false when none was written.
    using ByteSink = std::function<bool(const QByteArray&)>;
    // Adds a filter to the stored history ("DBGFilter").
    using FilterMemory = std::function<void(const QString&)>;

    DebugConsole(CSpooling& spool, DebugLog& log, Prompter& prompter, QObject* parent = nullptr);

    void setByteSink(ByteSink sink) { m_bytes = std::move(sink); }
    void setFilterMemory(FilterMemory memory) { m_remember = std::move(memory); }

    // "SEND": "IGNERR=1"/"IGNERR=0" (any case) set or clear g_IgnoreErr and
    // send nothing; a text holding a line break or another control
    // character is not sent (it would be two commands); anything else goes
    // to the gateway as the console's own line.
    void send(const QString& text);
    // "Analyze": the text goes through the dispatcher as if received.
    void analyze(const QString& text);
    // "Binary": true when bytes were written.
    bool binary(const QString& text);
    // "Search": the hit to select, if any.
    std::optional<LogSearch::Hit> search(const QString& text);
    // "Clear Buffer".
    void clear() { m_log.clear(); }
    // "Set Filter": the filter in force and the history.
    void setFilter(const QString& text);

    // "Save To File" after the save dialog returned path (empty: cancelled).
    // Asks before replacing a file; RTF or TXT by the name's last three
    // letters. The old file stays until the new one is complete.
    void saveToFile(const QString& path);

signals:
    // A file was written (true) or could not be (false).
    void saved(const QString& path, bool ok);

private:
    void write(const QString& path, bool rtf);

    CSpooling& m_spool;
    DebugLog& m_log;
    Prompter& m_prompter;
    ByteSink m_bytes;
    FilterMemory m_remember;
    LogSearch m_search;
};
