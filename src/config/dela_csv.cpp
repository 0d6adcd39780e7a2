#include "dela_csv.h"

#include "dela_fields.h"
#include "link/text_lines.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

namespace delacsv {

namespace {

// Why the gateway would refuse the entry; empty when it takes it. An import may leave the
// extension empty: "Write " names it then.
QString refusal(const DelaTable::Entry& entry) {
    using delafields::Field;
    if (QString why = delafields::refusal(Field::Number, entry.number); !why.isEmpty())
        return why;
    return entry.extension.isEmpty() ? QString() : delafields::refusal(Field::Extension, entry.extension);
}

} // namespace

ImportResult importFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return {};
    // One byte more than allowed tells a file that grew past the limit since its size was read.
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes || file.error() != QFileDevice::NoError)
        return {};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    // Each line on its own: a sequence cut off at a line's end is an error, not carried over.
    QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    ImportResult result;
    int number = 0;
    for (const QByteArrayView raw : textlines::split(bytes)) {
        ++number;
        const QString line = decode(raw);
        if (decode.hasError())
            return {};
        if (result.endLine > 0) {
            result.unread += line.trimmed().isEmpty() ? 0 : 1;
            continue;
        }
        const QStringList fields = line.split(QLatin1Char(','));
        // A line whose first field is empty ends the entries.
        if (fields.value(0).trimmed().isEmpty()) {
            result.endLine = number;
            // A line that holds an extension without a number is left unread too.
            result.unread += line.trimmed().isEmpty() ? 0 : 1;
            continue;
        }
        const DelaTable::Entry entry{fields.value(0), fields.value(1), {}};
        if (QString why = refusal(entry); !why.isEmpty())
            result.refused.push_back({number, why});
        else if (int(result.entries.size()) < DelaTable::kRows)
            result.entries.push_back(entry);
        else
            ++result.dropped;
    }
    result.ok = true;
    return result;
}

QString report(const ImportResult& result) {
    QStringList lines;
    if (!result.refused.empty() || result.unread > 0)
        lines << QStringLiteral("Not every line of the file was imported:");
    const int listed = std::min(int(result.refused.size()), kListedRefusals);
    for (int i = 0; i < listed; ++i) {
        const ImportResult::Refusal& r = result.refused[std::size_t(i)];
        lines << QStringLiteral("line %1: ").arg(r.line) + r.reason;
    }
    if (int(result.refused.size()) > listed)
        lines << QStringLiteral("%1 more lines were refused the same way.")
                     .arg(int(result.refused.size()) - listed);
    if (result.unread > 0)
        lines << QStringLiteral("line %1 has no IN/OUT number, which ends the import: %2 %3 left unread.")
                     .arg(result.endLine)
                     .arg(result.unread)
                     .arg(result.unread == 1 ? QStringLiteral("line from there on was")
                                             : QStringLiteral("lines from there on were"));
    if (result.dropped > 0)
        lines << QStringLiteral(
                     "The file holds more entries than the table: %1 lines past row %2 were not imported.")
                     .arg(result.dropped)
                     .arg(DelaTable::kRows);
    return lines.join(QLatin1Char('\n'));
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
