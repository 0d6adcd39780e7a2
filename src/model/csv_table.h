#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class QIODevice;

// The one CSV form of every export the console writes (calls, statistics, journal, alarm history): every
// value followed by ",", lines ended by CR LF; a value holding a comma, double quote, CR or LF is quoted with
// its quotes doubled, any other value is written as it is.
namespace csvtable {

inline constexpr std::array<bool, 256> kNeedsQuotes = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {',', '"', '\r', '\n'})
        table[c] = true;
    return table;
}();

inline bool needsQuotes(QByteArrayView value) {
    for (char c : value)
        if (kNeedsQuotes[static_cast<unsigned char>(c)])
            return true;
    return false;
}

// Writes one value and its "," to any sink offering add(char) and add(QByteArrayView).
template <typename Sink> void addValue(Sink& sink, QByteArrayView value) {
    if (!needsQuotes(value)) {
        sink.add(value);
    } else {
        sink.add('"');
        for (char c : value) {
            if (c == '"')
                sink.add('"');
            sink.add(c);
        }
        sink.add('"');
    }
    sink.add(',');
}

struct Result {
    bool ok = false;
    qint64 rows = 0;
    QString error;
};

// Rows of texts (UTF-8 in the file), the first being the header when the table has one.
bool writeTable(QIODevice& out, const std::vector<QStringList>& rows);
// The same through QSaveFile: the file is replaced only when everything was written.
Result writeTableFile(const QString& path, const std::vector<QStringList>& rows);

} // namespace csvtable
