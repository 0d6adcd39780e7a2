#pragma once

#include <QString>

class JournalTableModel;
class Prompter;

namespace journalexport {

// Writes every entry the journal's table matches (its filter, not only the rows shown) to a CSV file,
// column headers first, in the one CSV form of the console's exports. An existing file is replaced only
// after the operator agrees, and only once the new one is completely written; a journal that cannot be
// read or a file that cannot be written is told, with the reason.
void writeCsv(JournalTableModel& table, const QString& fileName, Prompter& prompter);

} // namespace journalexport
