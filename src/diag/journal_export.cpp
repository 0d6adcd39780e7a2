/*
 * Writes the journal table's matching entries to a CSV file and asks before an existing file is
 * replaced. An empty file name does nothing, and a new file is written at once. An existing file
 * is written only from the prompt's callback, on Yes.
 */
#include "journal_export.h"

#include "journal_table_model.h"
#include "model/csv_table.h"
#include "seams/prompter.h"

#include <QDir>
#include <QFileInfo>

namespace journalexport {

namespace {

const QString kTitle = QStringLiteral("Write journal");

void write(JournalTableModel& table, const QString& fileName, Prompter& prompter) {
    QString problem;
    const std::vector<QStringList> rows = table.exportTable(&problem);
    // An empty result can only mean the read failed, because a readable journal always yields at
    // least the header row.
    if (rows.empty()) {
        prompter.ask(Prompt::error(kTitle, QStringLiteral("The journal cannot be read: ") + problem));
        return;
    }
    const csvtable::Result result = csvtable::writeTableFile(fileName, rows);
    if (!result.ok)
        prompter.ask(Prompt::error(kTitle, QStringLiteral("The file ") + QDir::toNativeSeparators(fileName) +
                                               QStringLiteral(" could not be written: ") + result.error));
}

} // namespace

void writeCsv(JournalTableModel& table, const QString& fileName, Prompter& prompter) {
    if (fileName.isEmpty())
        return;
    if (!QFileInfo::exists(fileName)) {
        write(table, fileName, prompter);
        return;
    }
    Prompt question = Prompt::yesNo(
        QStringLiteral("warning"),
        fileName + QStringLiteral("  already exists.\r\nDo you want to replace it?"), Prompt::Icon::Warning);
    // No is the default, so a default answer keeps the existing file.
    question.defaultButton = Prompt::Button::No;
    prompter.ask(question, [&table, fileName, &prompter](Prompt::Button answer) {
        if (answer == Prompt::Button::Yes)
            write(table, fileName, prompter);
    });
}

} // namespace journalexport
