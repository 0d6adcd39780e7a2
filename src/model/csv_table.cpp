/*
 * Builds the whole CSV text of a table in memory through addValue, then hands it to the device in
 * one write; writeTableFile wraps that in QSaveFile so the target changes only when everything
 * succeeded.
 */
#include "csv_table.h"

#include <QSaveFile>

namespace csvtable {

namespace {

struct ByteSink {
    QByteArray bytes;
    void add(char c) { bytes.append(c); }
    void add(QByteArrayView view) { bytes.append(view); }
};

} // namespace

// True only when the device took every byte of the buffer; a partial write counts as a failure.
bool writeTable(QIODevice& out, const std::vector<QStringList>& rows) {
    ByteSink sink;
    for (const QStringList& row : rows) {
        for (const QString& value : row)
            addValue(sink, value.toUtf8());
        sink.add(QByteArrayView("\r\n"));
    }
    return out.write(sink.bytes) == sink.bytes.size();
}

Result writeTableFile(const QString& path, const std::vector<QStringList>& rows) {
    Result result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeTable(file, rows)) {
        result.error = file.errorString();
        // cancelWriting makes the commit below discard the temporary file, so an existing file
        // keeps its old content.
        file.cancelWriting();
        file.commit();
        return result;
    }
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    result.ok = true;
    result.rows = qint64(rows.size());
    return result;
}

} // namespace csvtable
