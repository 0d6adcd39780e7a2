#include "dela_csv.h"

#include "config_lines.h"
#include "link/text_lines.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace delacsv {

namespace {

bool cellOk(const QString& text) {
    return text.size() <= DelaTable::kMaxCellText && configlines::isFieldSafe(text);
}

} // namespace

ImportResult importFile(const QString& path) {
    ImportResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return result;
    // One byte more than allowed tells a file that grew past the limit since its size was read.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return result;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Each line on its own: a sequence cut off at a line's end is an error, not carried over.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    std::vector<DelaTable::Entry> entries;
    int dropped = 0;
    for (const QByteArrayView raw : textlines::split(bytes)) {
        if (raw.size() > kMaxLineChars)
            return result;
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
