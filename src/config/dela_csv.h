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
// How many refused lines an import's report names one by one.
constexpr int kListedRefusals = 10;

struct ImportResult {
    struct Refusal {
        int line = 0;   // 1 for the file's first line
        QString reason; // names the field ("the IN/OUT number have to be 1 to 50 digits.")
    };
    bool ok = false;
    std::vector<DelaTable::Entry> entries; // at most DelaTable::kRows
    int dropped = 0;                       // entries past the table's size
    std::vector<Refusal> refused;          // lines whose values the gateway would refuse, not imported
    int endLine = 0;                       // the line whose empty first field ended the entries; 0: none
    int unread = 0;                        // lines holding text after endLine, left unread
};

// Reads a file: a byte-order mark is stripped; CR, LF, CR LF and LF CR all end
// a line, and the last line needs no end. A line whose first field is empty ends
// the entries. A line whose number or extension the gateway would refuse (see
// delafields; an empty extension is taken) is refused on its own, the others
// are read. The whole file is refused (ok false, no entries) when it cannot be
// read, is too large or is not UTF-8 text.
ImportResult importFile(const QString& path);
// What an import left out, one item a line: the refused lines (the first
// kListedRefusals by number, then how many more), the lines left unread after
// the end of the entries, the entries past the table. Empty when it left out nothing.
QString report(const ImportResult& result);

// The file's text for these entries ("number,extension," CR LF per entry).
QByteArray exportText(const std::vector<DelaTable::Entry>& entries);
// Writes through a temporary file that replaces the old one only when every
// byte was written; false when it could not be written.
bool exportFile(const QString& path, const std::vector<DelaTable::Entry>& entries);

} // namespace delacsv
