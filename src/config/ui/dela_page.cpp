/*
 * Builds the DELA page and wires each control to a call on the shared DelaSettings, which owns the
 * data. The two grids are bound directly to its limited and unlimited tables, and the buttons
 * forward to its getData, write, add, clearTable, importCsv and exportCsv. Changes come back
 * through its signals: functionChanged redraws the enable combo and function number, cleared
 * empties the add fields, and fieldRefused marks a widget found by object name. File names come
 * from a replaceable chooser, which defaults to an open or save dialog and can be swapped through
 * setFileChooser.
 */
#include "dela_page.h"
#include "config/ui/page_widgets.h"

#include "widgets/editable_grid.h"
#include "widgets/file_dialogs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QVBoxLayout>

using pagewidgets::lineEdit;
using pagewidgets::markRefused;
using pagewidgets::named;
using pagewidgets::safeField;

namespace {

// Every button gets an object name, because fieldRefused finds the widget to mark by name through
// findChild.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    return named(new QPushButton(caption, parent), name);
}

// With save true it opens a save dialog that proposes dela.csv; otherwise it opens an open dialog.
// Both are filtered to CSV files.
QString askFile(QWidget* parent, bool save) {
    const QString filter = QStringLiteral("Comma Separated Values file (*.csv)");
    // The page asks its own replace question, after the name is chosen.
    return save ? filedialogs::saveFileName(parent, QString(), QStringLiteral("dela.csv"), filter)
                : filedialogs::openFileName(parent, QString(), filter);
}

} // namespace

// The default chooser is set before build, but it is only called when Import or Export is clicked.
// build must come before showFunction, which writes into m_enable and m_function.
DelaPage::DelaPage(DelaSettings& settings, QWidget* parent) : QWidget(parent), m_settings(settings) {
    setObjectName(QStringLiteral("DelaPage"));
    m_chooseFile = [this](bool save) { return askFile(this, save); };
    build();
    connect(&m_settings, &DelaSettings::functionChanged, this, &DelaPage::showFunction);
    // Only the two add fields are emptied here, because no model backs them; the grids show the
    // settings' own tables.
    connect(&m_settings, &DelaSettings::cleared, this, [this] {
        m_addNumber->clear();
        m_addExtension->clear();
    });
    // The signal carries a widget's object name plus a row and column, so a refusal can point at
    // one grid cell.
    connect(&m_settings, &DelaSettings::fieldRefused, this, [this](const QString& name, int row, int column) {
        markRefused(findChild<QWidget*>(name), row, column);
    });
    // Sets the combo, the number and the number field's enabled state from the settings right
    // away.
    showFunction();
}

void DelaPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("DELA function:"), this));
    m_enable = named(new QComboBox(this), QStringLiteral("cmbDELA_enable"));
    m_enable->addItems({QStringLiteral("Enable"), QStringLiteral("Disable")});
    // Stays blank until showFunction selects the position held by the settings.
    m_enable->setCurrentIndex(-1);
    top->addWidget(m_enable);
    top->addWidget(new QLabel(QStringLiteral("Function number:"), this));
    m_function = safeField(this, QStringLiteral("txtDELA_function"), 4);
    m_function->setMaximumWidth(70);
    top->addWidget(m_function);
    top->addStretch();
    layout->addLayout(top);

    using Kind = EditableGrid::Column::Kind;
    auto* tables = new QHBoxLayout;
    auto* limitedBox =
        named(new QGroupBox(QStringLiteral("Limited DELA Calls"), this), QStringLiteral("framDELA_0"));
    m_limited = named(new EditableGrid(limitedBox), QStringLiteral("ucDELA_0"));
    // Grid index 0 is the limited grid and 1 the unlimited grid, the same numbering grid(index)
    // uses.
    m_limited->setGridIndex(0);
    m_limited->setModel(&m_settings.limited());
    // The limited grid has five columns and the unlimited grid six. In the unlimited grid,
    // cellButtonClicked below tells the two Button columns apart by comparing the column with
    // DelaTable::Delete and DelaTable::Update.
    m_limited->setColumns({{Kind::Text, 35, false, 0},
                           {Kind::Check, 20, true, 0},
                           {Kind::Text, 110, false, DelaTable::kMaxCellText},
                           {Kind::Text, 110, false, DelaTable::kMaxCellText},
                           {Kind::Text, 100, false, DelaTable::kMaxCellText}});
    // The limited grid can only be viewed and sorted; entries are added and changed only in the
    // unlimited grid.
    m_limited->setEditingEnabled(false);
    m_limited->setSortOnHeaderClick(true);
    (new QVBoxLayout(limitedBox))->addWidget(m_limited);
    auto* unlimitedBox =
        named(new QGroupBox(QStringLiteral("Unlimited DELA Calls"), this), QStringLiteral("framDELA_1"));
    m_unlimited = named(new EditableGrid(unlimitedBox), QStringLiteral("ucDELA_1"));
    m_unlimited->setGridIndex(1);
    m_unlimited->setModel(&m_settings.unlimited());
    m_unlimited->setColumns({{Kind::Text, 35, false, 0},
                             {Kind::Check, 20, true, 0},
                             {Kind::Text, 110, false, DelaTable::kMaxCellText},
                             {Kind::Text, 110, false, DelaTable::kMaxCellText},
                             {Kind::Button, 55, false, 0},
                             {Kind::Button, 55, false, 0}});
    m_unlimited->setSortOnHeaderClick(true);
    auto* unlimitedLayout = new QVBoxLayout(unlimitedBox);
    unlimitedLayout->addWidget(m_unlimited);
    auto* addRow = new QHBoxLayout;
    addRow->addWidget(new QLabel(QStringLiteral("OUT/IN number"), unlimitedBox));
    m_addNumber = safeField(unlimitedBox, QStringLiteral("txtDelaAdd_0"), DelaTable::kMaxCellText);
    addRow->addWidget(m_addNumber);
    addRow->addWidget(new QLabel(QStringLiteral("Extention"), unlimitedBox));
    m_addExtension = safeField(unlimitedBox, QStringLiteral("txtDelaAdd_1"), DelaTable::kMaxCellText);
    addRow->addWidget(m_addExtension);
    auto* add = button(unlimitedBox, QStringLiteral("cmdDelaAdd"), QStringLiteral("Add "));
    addRow->addWidget(add);
    unlimitedLayout->addLayout(addRow);
    tables->addWidget(limitedBox);
    tables->addWidget(unlimitedBox);
    layout->addLayout(tables, 1);

    auto* row = new QHBoxLayout;
    auto* getData = button(this, QStringLiteral("cmdDELA_GetData"), QStringLiteral("Get Data"));
    auto* write = button(this, QStringLiteral("cmdWriteDela"), QStringLiteral("Write "));
    auto* import = button(this, QStringLiteral("cmdDelaImport_0"), QStringLiteral("Import"));
    auto* exportButton = button(this, QStringLiteral("cmdDelaImport_1"), QStringLiteral("Export"));
    const QString clearCaptions[] = {QStringLiteral("Clear limited DELA"),
                                     QStringLiteral("Clear unlimited DELA"),
                                     QStringLiteral("Clear All DELA")};
    // Index i goes to clearTable: 0 for the limited table, 1 for the unlimited table, 2 for both,
    // as the captions say. Each lambda captures its own copy of i.
    for (int i = 0; i < 3; ++i) {
        auto* clear = button(this, QStringLiteral("cmdDELA_clearLimit_%1").arg(i), clearCaptions[i]);
        row->addWidget(clear);
        connect(clear, &QPushButton::clicked, this, [this, i] { m_settings.clearTable(i); });
    }
    row->addStretch();
    // These four buttons sit after the stretch, so they line up at the right end of the row.
    for (QPushButton* b : {import, exportButton, getData, write})
        row->addWidget(b);
    layout->addLayout(row);

    // Unlike currentIndexChanged, activated fires only on a user choice. The setCurrentIndex call
    // in showFunction therefore does not feed back into the settings.
    connect(m_enable, &QComboBox::activated, this, &DelaPage::onEnableChosen);
    // Likewise, textEdited fires only on typing, not on the setText call in showFunction.
    connect(m_function, &QLineEdit::textEdited, this,
            [this](const QString& text) { m_settings.setFunctionNumber(text); });
    connect(getData, &QPushButton::clicked, this, [this] { m_settings.getData(); });
    connect(write, &QPushButton::clicked, this, [this] { m_settings.write(); });
    connect(add, &QPushButton::clicked, this,
            [this] { m_settings.add(m_addNumber->text(), m_addExtension->text()); });
    connect(import, &QPushButton::clicked, this, [this] { m_settings.importCsv(m_chooseFile(false)); });
    connect(exportButton, &QPushButton::clicked, this, [this] { m_settings.exportCsv(m_chooseFile(true)); });
    // The grid index argument is ignored, since only the unlimited grid has Button columns.
    connect(m_unlimited, &EditableGrid::cellButtonClicked, this, [this](int, int row, int column) {
        if (column == DelaTable::Delete)
            m_settings.deleteRow(row);
        else if (column == DelaTable::Update)
            m_settings.updateRow(row);
    });
}

// Redraws straight after storing the position, so the number field becomes editable or greyed at
// once.
void DelaPage::onEnableChosen(int position) {
    m_settings.setEnablePosition(position);
    showFunction();
}

// Position 0 is "Enable", the first item added in build. While the function is disabled, the
// field's background is painted grey (192, 192, 192); when it is enabled, the default Base colour
// comes back.
void DelaPage::showFunction() {
    m_enable->setCurrentIndex(m_settings.enablePosition());
    m_function->setText(m_settings.functionNumber());
    // The number is edited only while the function is enabled.
    const bool enabled = m_settings.enablePosition() == 0;
    m_function->setEnabled(enabled);
    QPalette palette = m_function->palette();
    palette.setColor(QPalette::Base, enabled ? QPalette().color(QPalette::Base) : QColor(192, 192, 192));
    m_function->setPalette(palette);
}

// Spontaneous show events come from the window system, for example when a minimised window is
// restored. Only opening the page itself calls pageShown.
void DelaPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous())
        m_settings.pageShown();
}
