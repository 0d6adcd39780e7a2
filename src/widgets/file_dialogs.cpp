/*
 * Wraps the file dialogs so each one starts in a folder read from a settings file, and writes the
 * folder of whatever is chosen back there. setMemory stores the settings path and a fallback
 * folder in a process-wide record, which startFolder and rememberFolderOf read on every call. Each
 * read or write opens a short-lived SettingsFile, so its change is committed when that object goes
 * out of scope.
 */
#include "file_dialogs.h"

#include "settings/settings_file.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace filedialogs {
namespace {

struct Memory {
    QString settingsFile;
    QString defaultFolder;
};

Memory& memory() {
    static Memory m;
    return m;
}

const QString kSection = QStringLiteral("Dialogs");
const QString kKey = QStringLiteral("LastFolder");

// With no remembered or default folder, the suggested name is passed on by itself.
QString startPath(const QString& suggestedName) {
    const QString folder = startFolder();
    if (suggestedName.isEmpty())
        return folder;
    return folder.isEmpty() ? suggestedName : QDir(folder).filePath(suggestedName);
}

} // namespace

void setMemory(const QString& settingsFile, const QString& defaultFolder) {
    memory() = {settingsFile, defaultFolder};
}

QString withFilterSuffix(const QString& name, const QString& selectedFilter) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty())
        return name;
    // Only the first "*.ext" in the filter is used: "calls." with "Text (*.txt *.log)" gives
    // "calls.txt", and "All files (*)" matches nothing.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9_]+)"));
    const QRegularExpressionMatch match = pattern.match(selectedFilter);
    if (!match.hasMatch())
        return name;
    // "name." already ends with the dot.
    return (name.endsWith(QLatin1Char('.')) ? name : name + QLatin1Char('.')) + match.captured(1);
}

QString startFolder() {
    const Memory& m = memory();
    if (!m.settingsFile.isEmpty()) {
        const QString last = SettingsFile(m.settingsFile).get(kSection, kKey);
        // A remembered folder that no longer exists falls back to the default.
        if (!last.isEmpty() && QFileInfo(last).isDir())
            return last;
    }
    return m.defaultFolder;
}

void rememberFolderOf(const QString& file) {
    const Memory& m = memory();
    if (file.isEmpty() || m.settingsFile.isEmpty())
        return;
    const QString folder = QFileInfo(file).absolutePath();
    SettingsFile settings(m.settingsFile);
    // Setting only when the folder differs means choosing the same folder again adds no change of
    // this object's own.
    if (settings.get(kSection, kKey) != folder)
        settings.set(kSection, kKey, folder);
}

QString saveFileName(QWidget* parent, const QString& caption, const QString& suggestedName,
                     const QString& filter) {
    QString selected;
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, startPath(suggestedName), filter,
                                                        &selected, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty())
        return {};
    rememberFolderOf(chosen);
    return withFilterSuffix(chosen, selected);
}

QString openFileName(QWidget* parent, const QString& caption, const QString& filter) {
    // A cancelled dialog gives an empty name, which rememberFolderOf ignores.
    const QString chosen = QFileDialog::getOpenFileName(parent, caption, startFolder(), filter);
    rememberFolderOf(chosen);
    return chosen;
}

void openSaveDialog(QWidget* parent, const QString& caption, const QString& suggestedName,
                    const QString& filter, std::function<void(const QString&)> done) {
    auto* dialog = new QFileDialog(parent, caption, startFolder(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    if (!suggestedName.isEmpty())
        dialog->selectFile(suggestedName);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        // A cancel or an empty selection still calls done, with an empty name.
        if (result != QDialog::Accepted || files.isEmpty()) {
            done(QString());
            return;
        }
        rememberFolderOf(files.front());
        done(withFilterSuffix(files.front(), dialog->selectedNameFilter()));
    });
    dialog->open();
}

} // namespace filedialogs
