/*
 * Builds a modal dialog that collects a command-file job: two check boxes choose file mode,
 * command mode or both, and enable only the fields each mode uses, while a saved-template combo
 * fills the fields from diag::CommandFileBuilder templates. fields() and showFields() convert
 * between the widgets and a diag::LoaderFields value in both directions. "Write" passes that value
 * to the CommandFileLoader and hides the dialog only when the loader accepts it. Closing and
 * "Close" only hide the dialog, so the typed values stay until clearEntries() resets them.
 */
#include "file_load_dialog.h"

#include "diag/command_file_loader.h"
#include "widgets/file_dialogs.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Creates a named line edit; a maxLength of 0 or less keeps QLineEdit's own limit.
QLineEdit* field(QWidget* parent, const QString& name, const QString& text = {}, int maxLength = 0) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

// Usable fields are white, the others grey-blue (192, 224, 224).
void setUsable(QWidget* w, bool usable) {
    // Disabling and recolouring go together, so a field that cannot be typed into also looks
    // different; each call replaces the widget's whole style sheet.
    w->setEnabled(usable);
    w->setStyleSheet(usable ? QStringLiteral("background: white;")
                            : QStringLiteral("background: rgb(192,224,224);"));
}

} // namespace

FileLoadDialog::FileLoadDialog(CommandFileLoader& loader, QWidget* parent)
    : QDialog(parent), m_loader(loader) {
    setObjectName(QStringLiteral("frmFileload"));
    setWindowTitle(QStringLiteral("File Load"));
    setModal(true);
    // The default file chooser; setFileChooser() can replace it, and the Browse handler calls
    // whatever is stored here.
    m_choose = [this](const QString& caption, const QString& filter) {
        return filedialogs::openFileName(this, caption, filter);
    };
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Command Mode"), this);
    frame->setObjectName(QStringLiteral("framCommandMode"));
    auto* grid = new QGridLayout(frame);
    layout->addWidget(frame);

    m_useFile = new QCheckBox(QStringLiteral("File"), frame);
    m_useFile->setObjectName(QStringLiteral("chkInsertCmd_0"));
    m_useCommand = new QCheckBox(QStringLiteral("Command"), frame);
    m_useCommand->setObjectName(QStringLiteral("chkInsertCmd_1"));
    grid->addWidget(m_useFile, 0, 0);
    grid->addWidget(m_useCommand, 0, 1);

    grid->addWidget(new QLabel(QStringLiteral("Choose file :"), frame), 1, 0);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(new QLabel(QStringLiteral("Path"), frame));
    m_path = field(frame, QStringLiteral("txtPath"));
    pathRow->addWidget(m_path, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse..."), frame);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    pathRow->addWidget(browse);
    grid->addLayout(pathRow, 1, 1, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("Saved CMD"), frame), 2, 0);
    m_saved = new QComboBox(frame);
    m_saved->setObjectName(QStringLiteral("cmbSavedCMD"));
    // The combo rows follow the order of templates(), so a combo index is also an index into that
    // list, which applyTemplate relies on.
    for (const auto& t : diag::CommandFileBuilder::templates())
        m_saved->addItem(t.name);
    // No template is shown as chosen at start; activated fires only on the operator's choice, so
    // building the dialog never applies a template.
    m_saved->setCurrentIndex(-1);
    grid->addWidget(m_saved, 2, 1);

    grid->addWidget(new QLabel(QStringLiteral("Command"), frame), 3, 0);
    m_cmd[0] = field(frame, QStringLiteral("txtCMD_0"));
    grid->addWidget(m_cmd[0], 3, 1, 1, 4);

    grid->addWidget(new QLabel(QStringLiteral("I N D E X S"), frame), 4, 1, 1, 3, Qt::AlignHCenter);
    grid->addWidget(new QLabel(QStringLiteral("Start"), frame), 5, 0);
    grid->addWidget(new QLabel(QStringLiteral("End"), frame), 6, 0);
    grid->addWidget(new QLabel(QStringLiteral("Step"), frame), 7, 0);
    // Column i holds index i: start in row 5, end in row 6, step in row 7. The end boxes live in
    // m_cmd[1..3] (txtCMD_1..3, at most 4 characters), between the command in m_cmd[0] and the
    // data in m_cmd[4].
    for (int i = 0; i < 3; ++i) {
        m_start[i] = field(frame, QStringLiteral("txtINDXStart_%1").arg(i), QStringLiteral("1"));
        m_cmd[i + 1] = field(frame, QStringLiteral("txtCMD_%1").arg(i + 1), QString(), 4);
        m_step[i] = field(frame, QStringLiteral("txtINDXStep_%1").arg(i), QStringLiteral("1"));
        grid->addWidget(m_start[i], 5, i + 1);
        grid->addWidget(m_cmd[i + 1], 6, i + 1);
        grid->addWidget(m_step[i], 7, i + 1);
    }
    grid->addWidget(new QLabel(QStringLiteral("D A T A"), frame), 8, 0);
    m_cmd[4] = field(frame, QStringLiteral("txtCMD_4"));
    grid->addWidget(m_cmd[4], 8, 1, 1, 4);

    auto* answerRow = new QHBoxLayout;
    answerRow->addWidget(new QLabel(QStringLiteral("Response:"), this));
    m_response = field(this, QStringLiteral("txtResponse"), QString(), 10);
    answerRow->addWidget(m_response);
    answerRow->addWidget(new QLabel(QStringLiteral("Time out:"), this));
    // Time out starts at 3000 milliseconds and takes at most 6 characters; the response takes at
    // most 10.
    m_timeOut = field(this, QStringLiteral("txtTimeOut"), QStringLiteral("3000"), 6);
    answerRow->addWidget(m_timeOut);
    answerRow->addWidget(new QLabel(QStringLiteral("milliseconds"), this));
    layout->addLayout(answerRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* writeButton = new QPushButton(QStringLiteral("Write"), this);
    writeButton->setObjectName(QStringLiteral("cmdWrite"));
    auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("cmdClose"));
    buttons->addWidget(writeButton);
    buttons->addWidget(closeButton);
    layout->addLayout(buttons);

    connect(m_useFile, &QCheckBox::toggled, this, &FileLoadDialog::updateUsable);
    connect(m_useCommand, &QCheckBox::toggled, this, &FileLoadDialog::updateUsable);
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString path = m_choose(QStringLiteral("Choose file"), QStringLiteral("Text file (*.txt)"));
        // An empty name, as from a cancelled choice, leaves the current path as it was.
        if (!path.isEmpty())
            m_path->setText(path);
    });
    connect(m_saved, &QComboBox::activated, this, &FileLoadDialog::applyTemplate);
    connect(writeButton, &QPushButton::clicked, this, &FileLoadDialog::write);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::hide);
    // Sets the enabled state once for the initial check box states; later toggles arrive through
    // the two connections above.
    updateUsable();
}

void FileLoadDialog::updateUsable() {
    // "File" alone enables only the path; "Command" alone enables the template combo, command,
    // data and the nine index boxes; with both checked all are usable, with neither none is.
    const bool file = m_useFile->isChecked();
    const bool command = m_useCommand->isChecked();
    setUsable(m_path, file);
    for (QWidget* w :
         {static_cast<QWidget*>(m_saved), static_cast<QWidget*>(m_cmd[0]), static_cast<QWidget*>(m_cmd[4])})
        setUsable(w, command);
    for (int i = 0; i < 3; ++i) {
        setUsable(m_start[i], command);
        setUsable(m_cmd[i + 1], command);
        setUsable(m_step[i], command);
    }
}

void FileLoadDialog::applyTemplate(int index) {
    const auto& list = diag::CommandFileBuilder::templates();
    // An index outside the list, such as -1, changes nothing.
    if (index < 0 || index >= int(list.size()))
        return;
    // The template is applied to the current values, so whatever apply leaves unchanged keeps what
    // the operator typed.
    diag::LoaderFields f = fields();
    diag::CommandFileBuilder::apply(list[std::size_t(index)], f);
    showFields(f);
}

void FileLoadDialog::showFields(const diag::LoaderFields& f) {
    // Setting the check boxes emits toggled when their state changes, which re-runs updateUsable
    // so the enabled fields match the shown mode.
    m_useFile->setChecked(f.useFile);
    m_useCommand->setChecked(f.useCommand);
    m_path->setText(f.path);
    m_cmd[0]->setText(f.command);
    for (int i = 0; i < 3; ++i) {
        // f.end[i] goes into the middle box of column i, the mirror of what fields() reads.
        m_cmd[i + 1]->setText(f.end[std::size_t(i)]);
        m_start[i]->setText(f.start[std::size_t(i)]);
        m_step[i]->setText(f.step[std::size_t(i)]);
    }
    m_cmd[4]->setText(f.data);
    m_response->setText(f.response);
    m_timeOut->setText(f.timeOut);
}

void FileLoadDialog::clearEntries() {
    // The combo is emptied as well, so no template appears chosen after the reset.
    m_saved->setCurrentIndex(-1);
    // A default-constructed LoaderFields supplies the values every field is reset to.
    showFields(diag::LoaderFields{});
}

diag::LoaderFields FileLoadDialog::fields() const {
    diag::LoaderFields f;
    f.useFile = m_useFile->isChecked();
    f.useCommand = m_useCommand->isChecked();
    f.path = m_path->text();
    f.command = m_cmd[0]->text();
    for (int i = 0; i < 3; ++i) {
        f.start[std::size_t(i)] = m_start[i]->text();
        f.end[std::size_t(i)] = m_cmd[i + 1]->text();
        f.step[std::size_t(i)] = m_step[i]->text();
    }
    f.data = m_cmd[4]->text();
    f.response = m_response->text();
    f.timeOut = m_timeOut->text();
    return f;
}

bool FileLoadDialog::write() {
    // On refusal the dialog stays open with the operator's entries intact; the loader gets a fresh
    // snapshot of the fields on each press.
    if (!m_loader.write(fields()))
        return false;
    hide();
    return true;
}

void FileLoadDialog::closeEvent(QCloseEvent* event) {
    // Ignoring the event stops Qt from closing the window; hiding it instead keeps the widgets and
    // their contents for the next showing.
    event->ignore();
    hide();
}
