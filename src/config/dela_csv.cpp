#include "dela_csv.h"

#include "config_lines.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace delacsv {

namespace {

bool cellOk(const QString& text) {
    return text.size() <= DelaTable::kMaxCellText && configlines::isFieldSafe(text);
}

// One line without its line end; false when the line is longer than allowed.
bool readLine(QFile& file, QByteArray& line) {
    line = file.readLine(kMaxLineChars + 2);
    if (line.endsWith('\n'))
        line.chop(1);
    else if (!file.atEnd())
        return false; // the line went on past the limit
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

} // namespace

ImportResult importFile(const QString& path) {
    ImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return result;
    QStringDecoder decode(QStringDecoder::Utf8);
    bool first = true;
    std::vector<DelaTable::Entry> entries;
    int dropped = 0;
    QByteArray raw;
    while (!file.atEnd()) {
        if (!readLine(file, raw))
            return result;
        if (first && raw.startsWith("\xEF\xBB\xBF"))
            raw.remove(0, 3);
        first = false;
        const QString line = decode(raw);
        if (decode.hasError())
            return result;
        const QStringList fields = line.split(QLatin1Char(','));
        // A line whose first field is empty ends the entries.
        if (fields.value(0).trimmed().isEmpty())
            break;
        const DelaTable::Entry entry{fields.value(0), fields.value(1), {}};
        if (!cellOk(entry.number) || !cellOk(entry.extension))
            return result;
        if (int(entries.size()) < DelaTable::kRows)
            entries.push_back(entry);
        else
            ++dropped;
    }
    if (file.error() != QFileDevice::NoError)
        return result;
    result.ok = true;
    result.entries = std::move(entries);
    result.dropped = dropped;
    return result;
}

QByteArray exportText(const std::vector<DelaTable::Entry>& entries) {
    QByteArray text;
    text.reserve(qsizetype(entries.size()) * 24);
    for (const DelaTable::Entry& e : entries) {
        text += e.number.toUtf8();
        text += ',';
        text += e.extension.toUtf8();
        text += ",\r\n";
    }
    return text;
}

bool exportFile(const QString& path, const std::vector<DelaTable::Entry>& entries) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = exportText(entries);
    if (file.write(text) != text.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace delacsv
