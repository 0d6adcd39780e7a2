#pragma once

#include "log_entry.h"

#include <QString>
#include <deque>
#include <optional>

// "Search" on the debug log: finds the text (ignoring case) from the position
// after the last hit on; a new text starts again at the top, and a search
// without a hit starts the next one at the top. Positions count the log's
// text with CR LF after every line.
class LogSearch {
public:
    struct Hit {
        int line = 0;   // index of the line in the log
        int column = 0; // position of the hit in that line
        int length = 0;
        qsizetype offset = 0; // position in the whole text
    };

    std::optional<Hit> find(const std::deque<LogEntry>& entries, const QString& text);
    qsizetype position() const { return m_position; }
    const QString& lastText() const { return m_lastText; }

private:
    QString m_lastText;
    qsizetype m_position = 0;
};
