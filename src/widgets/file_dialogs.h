#pragma once

#include <QFileDialog>
#include <QString>
#include <functional>

class QWidget;

// The file dialogs of the pages: each opens in the last folder the operator used
// (kept in Setting.xml, section "Dialogs", key "LastFolder"; the data folder until
// then, never the program folder), suggests a name, and gives a chosen name
// without an extension the extension of the chosen filter.
namespace filedialogs {

// Where the last folder is kept and the folder to start in before there is one.
// Set once by the main window; without it the dialogs start in the current folder.
void setMemory(const QString& settingsFile, const QString& defaultFolder);

// name as chosen in the dialog, with the first extension of selectedFilter added
// when the name has none ("calls" with "CSV file (*.csv)" gives "calls.csv");
// unchanged when it has one, when it is empty, or when the filter names no extension.
QString withFilterSuffix(const QString& name, const QString& selectedFilter);

// The folder a dialog starts in: the remembered one when it still exists, else the default.
QString startFolder();
// Remembers the folder of a chosen file.
void rememberFolderOf(const QString& file);

// A modal save or open dialog; empty when cancelled. The save dialog never asks
// about replacing a file: the pages ask their own question.
QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                     const QString& filter);
QString openFileName(QWidget* parent, const QString& caption, const QString& filter);

// A window-modal save dialog that calls done with the chosen name (empty when cancelled).
void openSaveDialog(QWidget* parent, const QString& caption, const QString& suggestedName,
                    const QString& filter, std::function<void(const QString&)> done);

} // namespace filedialogs
