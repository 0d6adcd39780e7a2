/*
 * Searches the debug log case-insensitively as one continuous text, keeping the position and the
 * last text between calls.
 */
#include "log_search.h"

std::optional<LogSearch::Hit> LogSearch::find(const std::deque<LogEntry>& entries, const QString& text) {
    if (text != m_lastText) {
        m_position = 0;
        m_lastText = text;
    }
    if (!text.isEmpty()) {
        qsizetype offset = 0;
        int line = 0;
        for (const auto& entry : entries) {
            // Each line counts two extra characters for its CR LF, so with lines "ab" and "cd",
            // "cd" starts at offset 4.
            const qsizetype end = offset + entry.text.size() + 2;
            if (end > m_position) {
                const qsizetype from = std::max<qsizetype>(0, m_position - offset);
                const qsizetype at =
                    from <= entry.text.size() ? entry.text.indexOf(text, from, Qt::CaseInsensitive) : -1;
                if (at >= 0) {
                    // Resuming one past the hit's start lets the next call find overlapping
                    // matches and later hits on the same line.
                    m_position = offset + at + 1;
                    return Hit{line, int(at), int(text.size()), offset + at};
                }
            }
            offset = end;
            ++line;
        }
    }
    m_position = 0;
    m_lastText.clear();
    return std::nullopt;
}
