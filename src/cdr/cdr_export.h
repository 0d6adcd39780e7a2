#pragma once

#include "cdr/cdr_record.h"
#include "model/csv_table.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

class QIODevice;

// The export formats of the calls: CSV and XML, written from rows of sixteen
// UTF-8 cells, and the file writing around them (always through QSaveFile).
namespace cdrexport {

using Cells = CdrCells;
// Calls visit once per row, in order; returns false when the rows could not all be read.
using RowSource = std::function<bool(const std::function<void(const Cells&)>& visit)>;

// Element names of the XML columns: each header trimmed, its first "\" removed, spaces made "_".
const std::array<QString, CdrRecord::kColumns>& xmlNames();
// A root element name from a text: characters that cannot be in an XML name are dropped.
QString xmlRootName(const QString& text);

// CSV in the form of csvtable, the header line first when asked.
bool writeCsv(QIODevice& out, const RowSource& rows, bool withHeader, qint64* rowCount = nullptr);
// XML in the layout of the calls export, values escaped.
bool writeXml(QIODevice& out, const RowSource& rows, const QString& root, qint64* rowCount = nullptr);

enum class Format { Database = 0, Csv = 1, Xml = 2 };

using Result = csvtable::Result;

// Writes the file through QSaveFile and checks that the file on disk has the
// size that was written. The database format copies sourceDatabase.
Result writeFile(const QString& path, Format format, const RowSource& rows, bool withHeader,
                 const QString& xmlRoot, const QString& sourceDatabase = QString());

// path itself when no such file exists, else path with " (2)", " (3)" ... before the extension.
QString unusedName(const QString& path);

} // namespace cdrexport
