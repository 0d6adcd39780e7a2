#pragma once

#include "dela_table.h"

#include <QString>
#include <vector>

// The DELA CSV files: one entry per line, "number,extension," (no quoting, no
// header). Reading is bounded: a file far larger than a full table could be is
// refused without being read.
namespace delacsv {

// The largest file an import reads: a full table of the longest cells with
// generous room for line ends and spaces.
constexpr qint64 kMaxFileBytes = 256 * 1024;
// The longest line an import accepts, without its end (two cells, their commas and room to spare).
constexpr int kMaxLineChars = 2 * DelaTable::kMaxCellText + 8;

struct ImportResult {
    bool ok = false;
    std::vector<DelaTable::Entry> entries; // at most DelaTable::kRows
    int dropped = 0;                       // data lines past the table's size
};

// Reads a file: a byte-order mark is stripped; CR, LF and CR LF all end a
// line, and the last line needs no end. A line whose
// first field is empty ends the entries. The whole file is refused (ok false,
// no entries) when it cannot be read, is too large, is not text, or holds a
// line too long or a value that cannot go into a command line.
ImportResult importFile(const QString& path);

// The file's text for these entries ("number,extension," CR LF per entry).
QByteArray exportText(const std::vector<DelaTable::Entry>& entries);
// Writes through a temporary file that replaces the old one only when every
// byte was written; false when it could not be written.
bool exportFile(const QString& path, const std::vector<DelaTable::Entry>& entries);

} // namespace delacsv
