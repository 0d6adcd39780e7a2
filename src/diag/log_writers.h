#pragma once

#include "log_entry.h"

#include <QByteArray>
#include <deque>

namespace diag {

// The debug log as a rich text document: one colour table entry per kind of
// line, one paragraph per line. Backslash and braces are escaped, other
// control characters and everything beyond ASCII are written as RTF escapes,
// so no logged text can change the document's structure.
QByteArray rtfDocument(const std::deque<LogEntry>& entries);

// The debug log as plain text: every line followed by CR LF, in UTF-8.
QByteArray plainTextDocument(const std::deque<LogEntry>& entries);

} // namespace diag
