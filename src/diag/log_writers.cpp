/*
 * Turns the debug log into bytes for saving, either as RTF with one coloured paragraph per line or
 * as UTF-8 text with CR LF after each line. The RTF colour table is written as an empty first
 * entry, then Received, Sent and PeerSent, so colourIndex must keep numbering those kinds 1 to 3
 * to match.
 */
#include "log_writers.h"

namespace diag {
namespace {

int colourIndex(LogEntry::Kind kind) {
    switch (kind) {
    case LogEntry::Kind::Received:
        return 1;
    case LogEntry::Kind::Sent:
        return 2;
    case LogEntry::Kind::PeerSent:
        return 3;
    }
    return 1;
}

void appendColour(QByteArray& out, LogEntry::Kind kind) {
    const auto c = LogEntry::colour(kind);
    out += "\\red" + QByteArray::number(c.red) + "\\green" + QByteArray::number(c.green) + "\\blue" +
           QByteArray::number(c.blue) + ';';
}

void appendEscaped(QByteArray& out, const QString& text) {
    static const char hex[] = "0123456789abcdef";
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7f) {
            out += "\\'";
            out += hex[(c >> 4) & 0xf];
            out += hex[c & 0xf];
        } else if (c < 0x80) {
            out += char(c);
        } else {
            // \uN takes a signed 16-bit number; "?" stands in for readers without Unicode.
            out += "\\u" + QByteArray::number(qint16(c)) + '?';
        }
    }
}

} // namespace

QByteArray rtfDocument(const std::deque<LogEntry>& entries) {
    QByteArray out;
    out += "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\r\n";
    out += "{\\fonttbl{\\f0\\fmodern Courier New;}}\r\n";
    out += "{\\colortbl ;";
    appendColour(out, LogEntry::Kind::Received);
    appendColour(out, LogEntry::Kind::Sent);
    appendColour(out, LogEntry::Kind::PeerSent);
    out += "}\r\n";
    out += "\\viewkind4\\pard\\f0\\fs18\r\n";
    for (const auto& entry : entries) {
        // Each line selects its colour-table entry before its text, and \par ends the paragraph.
        out += "\\cf" + QByteArray::number(colourIndex(entry.kind)) + ' ';
        appendEscaped(out, entry.text);
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

QByteArray plainTextDocument(const std::deque<LogEntry>& entries) {
    QByteArray out;
    for (const auto& entry : entries) {
        out += entry.text.toUtf8();
        out += "\r\n";
    }
    return out;
}

} // namespace diag
