#pragma once

#include "diag/command_file_builder.h"

#include <QDialog>
#include <functional>

class CommandFileLoader;
class QCheckBox;
class QComboBox;
class QLineEdit;

// The command file loader's dialog frmFileload ("File Load"): a file, a
// command template with three index columns, or both; "Write" hands the
// lines to the loader. Closing only hides it, so its fields stay while the
// console talks to one gateway.
class FileLoadDialog : public QDialog {
    Q_OBJECT
public:
    using FileChooser = std::function<QString(const QString& caption, const QString& filter)>;

    FileLoadDialog(CommandFileLoader& loader, QWidget* parent = nullptr);

    void setFileChooser(FileChooser chooser) { m_choose = std::move(chooser); }
    // The dialog's fields as the loader reads them.
    diag::LoaderFields fields() const;
    // "Write": true when the dialog hid.
    bool write();
    // A new connection: the fields go back to how they were at start, so a "Write" meant for the
    // gateway before never goes to the next one.
    void clearEntries();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyTemplate(int index);
    void showFields(const diag::LoaderFields& f);
    void updateUsable();

    CommandFileLoader& m_loader;
    FileChooser m_choose;
    QCheckBox* m_useFile;
    QCheckBox* m_useCommand;
    QLineEdit* m_path;
    QComboBox* m_saved;
    QLineEdit* m_cmd[5];
    QLineEdit* m_start[3];
    QLineEdit* m_step[3];
    QLineEdit* m_response;
    QLineEdit* m_timeOut;
};
