/*
 * Judges lines as the gateway reads them: command skips leading line feeds and NULs, isJournaled
 * decides by send path, and masked has pinIn locate the PIN field of each CR-separated SIM line
 * and replaces it with four stars. Raw bytes take the same masking through a Latin-1 reading
 * before they become hexadecimal, so the byte and line forms hide a PIN alike.
 */
#include "gateway_line.h"

#include <optional>
#include <utility>

namespace gatewayline {
namespace {

bool isCommand(QStringView command) {
    return command.startsWith(u"C_");
}

// Where the PIN of one line lies in it (from, to), if the line carries one.
std::optional<std::pair<qsizetype, qsizetype>> pinIn(QStringView line) {
    const QStringView read = command(line);
    // Both prefixes are five characters, so the size test asks for at least one character of field
    // text.
    if (read.size() < 6 || !(read.startsWith(u"A_SIM") || read.startsWith(u"C_SIM")))
        return std::nullopt;
    // Field text starts after the five-character code: address, predial, PIN.
    const qsizetype first = read.indexOf(u',', 5);
    if (first < 0)
        return std::nullopt;
    const qsizetype second = read.indexOf(u',', first + 1);
    if (second < 0)
        return std::nullopt;
    qsizetype third = read.indexOf(u',', second + 1);
    if (third < 0)
        third = read.size();
    // An empty or blank PIN field is left as it is, so nothing gets stars where no PIN stood.
    if (read.sliced(second + 1, third - second - 1).trimmed().isEmpty())
        return std::nullopt;
    // Positions were found in the stripped view; adding the skipped prefix makes them index line.
    // Example: "C_SIM11,0,1234" gives first 7, second 9, third 14, so (10, 14).
    const qsizetype skipped = line.size() - read.size();
    return std::pair{skipped + second + 1, skipped + third};
}

} // namespace

QStringView command(QStringView line) {
    qsizetype at = 0;
    while (at < line.size() && (line[at] == u'\n' || line[at] == u'\0'))
        ++at;
    return line.sliced(at);
}

bool isJournaled(QStringView line, SendPath path) {
    const QStringView read = command(line);
    switch (path) {
    case SendPath::Queue:
    case SendPath::Bytes:
        return true;
    case SendPath::Own:
        return isCommand(read) && !read.startsWith(u"C_CDR");
    case SendPath::Typed:
    case SendPath::Relay:
        return isCommand(read);
    }
    // Reached only by a value outside the enumerators, which is then journaled.
    return true;
}

QString journalText(QStringView line) {
    return command(line).toString();
}

QString journalText(QByteArrayView bytes) {
    // Latin-1 maps each byte to one character and back, so masked positions stay byte positions.
    const QByteArray shown = masked(QString::fromLatin1(bytes)).toLatin1();
    return QString::fromLatin1(shown.toHex(' ').toUpper());
}

QString masked(const QString& text) {
    QString out;
    qsizetype copied = 0;
    // The bound includes text.size() so the segment after the last CR is checked too.
    for (qsizetype begin = 0; begin <= text.size();) {
        qsizetype end = text.indexOf(u'\r', begin);
        if (end < 0)
            end = text.size();
        if (const auto pin = pinIn(QStringView(text).sliced(begin, end - begin))) {
            out += QStringView(text).sliced(copied, begin + pin->first - copied);
            out += QStringLiteral("****");
            copied = begin + pin->second;
        }
        begin = end + 1;
    }
    // Without a PIN the input is returned as it came, with no copy.
    if (copied == 0)
        return text;
    out += QStringView(text).sliced(copied);
    return out;
}

} // namespace gatewayline
