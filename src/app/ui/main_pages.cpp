/*
 * Builds the empty skeleton of the main window's six pages. buildPage makes a frame named
 * framMenu_<index> and, by index, fills it with named group boxes, fields and buttons, or gives it
 * just an empty layout for pages whose views are added later. Other code finds these controls by
 * object name, so the names set here are what it relies on. An index outside 0 to 5 yields a frame
 * with no layout.
 */
#include "main_pages.h"

#include "diag/ui/debug_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>

namespace mainpages {
namespace {

// Every group box gets a QVBoxLayout, so callers may cast box->layout() to QVBoxLayout and add to
// it.
QGroupBox* groupBox(QWidget* parent, const QString& name, const QString& caption) {
    auto* box = new QGroupBox(caption, parent);
    box->setObjectName(name);
    new QVBoxLayout(box);
    return box;
}

// The leading stretch pushes buttons added later to the right. The row is appended to the parent's
// layout only when that is a box layout; otherwise it is returned unattached.
QHBoxLayout* buttonRow(QWidget* parent) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    if (auto* box = qobject_cast<QBoxLayout*>(parent->layout()))
        box->addLayout(row);
    return row;
}

QPushButton* rowButton(QHBoxLayout* row, QWidget* parent, const QString& name, const QString& caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    row->addWidget(b);
    return b;
}

void buildMainPage(QFrame* page) {
    // Tree on the left and settings on the right, with stretch factors 1 and 2: the settings side
    // gets two thirds of any extra width.
    auto* layout = new QHBoxLayout(page);
    auto* treeSide = new QWidget(page);
    auto* treeLayout = new QVBoxLayout(treeSide);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    auto* tree = new QTreeView(treeSide);
    tree->setObjectName(QStringLiteral("tvGroups_0"));
    tree->setHeaderHidden(true);
    treeLayout->addWidget(tree);
    auto* treeButtons = new QHBoxLayout;
    treeLayout->addLayout(treeButtons);
    rowButton(treeButtons, treeSide, QStringLiteral("cmdExpand_0"), QStringLiteral("Expand all"));
    rowButton(treeButtons, treeSide, QStringLiteral("cmdCollapse_0"), QStringLiteral("Collapse all"));
    layout->addWidget(treeSide, 1);

    auto* settings = new QWidget(page);
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    auto* port = groupBox(settings, QStringLiteral("framPort"), QStringLiteral("Port Setting"));
    auto* sim = groupBox(settings, QStringLiteral("framSim"), QStringLiteral("SIM Setting"));
    // The port and SIM boxes share the column; the stretch added to each keeps its contents at the
    // top.
    sim->hide(); // takes the place of the port panel when a SIM is chosen
    static_cast<QVBoxLayout*>(port->layout())->addStretch();
    static_cast<QVBoxLayout*>(sim->layout())->addStretch();
    settingsLayout->addWidget(port, 1);
    settingsLayout->addWidget(sim, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    rowButton(row, settings, QStringLiteral("cmdWritePort"), QStringLiteral("Write Port Setting"));
    // Hidden like the SIM box, so that it is shown together with it.
    rowButton(row, settings, QStringLiteral("cmdWriteSIM"), QStringLiteral("Write SIM Setting"))->hide();
    settingsLayout->addLayout(row);
    layout->addWidget(settings, 2);
}

// The System page's view (IsdnPage) fills this frame.
void buildIsdnPage(QFrame* page) {
    // An empty layout is still needed: the main window adds the page's view through
    // page->layout(), which would otherwise be null.
    new QVBoxLayout(page);
}

QLineEdit* lineEdit(QWidget* parent, const QString& name, int maxLength) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    return edit;
}

void buildCdrSettings(QGroupBox* box) {
    auto* form = new QGridLayout;
    // A three-column grid: 0 for captions, 1 for fields, 2 for the path button. The count rows
    // span columns 1 and 2.
    static_cast<QVBoxLayout*>(box->layout())->addLayout(form);
    // A count and its unit side by side: a few digits need no wide box.
    const auto count = [box](QLineEdit* edit, const QString& unit) {
        // Room for six digits in the current font plus 16 pixels for the frame and margins.
        edit->setMaximumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 16);
        auto* row = new QHBoxLayout;
        row->addWidget(edit);
        row->addWidget(new QLabel(unit, box));
        row->addStretch();
        return row;
    };
    form->addWidget(new QLabel(QStringLiteral("Check every :"), box), 0, 0);
    form->addLayout(count(lineEdit(box, QStringLiteral("txtCDRDownLimit"), 0), QStringLiteral("Minutes")), 0,
                    1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Export every :"), box), 1, 0);
    // Record counts are capped at four characters; the minutes field has no cap.
    form->addLayout(count(lineEdit(box, QStringLiteral("txtCDRRecordLimit"), 4), QStringLiteral("Records")),
                    1, 1, 1, 2);
    form->addWidget(new QLabel(QStringLiteral("Path :"), box), 2, 0);
    form->addWidget(lineEdit(box, QStringLiteral("txtCDRPath"), 0), 2, 1);
    auto* choosePath = new QPushButton(QStringLiteral("..."), box);
    choosePath->setObjectName(QStringLiteral("cmdCDRSelectPath"));
    form->addWidget(choosePath, 2, 2);
    // Where the records are kept: empty for the data folder's files, or a postgresql:// address.
    // A row of its own, as wide as the path's.
    form->addWidget(new QLabel(QStringLiteral("Store :"), box), 3, 0);
    auto* store = lineEdit(box, QStringLiteral("txtCDRStore"), 0);
    store->setPlaceholderText(QStringLiteral("data folder (or postgresql://user@host:port/db)"));
    form->addWidget(store, 3, 1, 1, 2);
    auto* formats = new QHBoxLayout;
    // Named optCDRFormat_0, _1 and _2 in the order Access, CSV, XML. The main window checks
    // optCDRFormat_<Format>, so Format 1 selects CSV and only then enables the header box.
    const char* formatNames[] = {"Access", "CSV", "XML"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(formatNames[i]), box);
        option->setObjectName(QStringLiteral("optCDRFormat_%1").arg(i));
        formats->addWidget(option);
    }
    auto* header = new QCheckBox(QStringLiteral("Include header"), box);
    header->setObjectName(QStringLiteral("chkCDRIncludeHeader"));
    header->setChecked(true);
    formats->addWidget(header);
    formats->addStretch();
    form->addLayout(formats, 4, 0, 1, 2);
    auto* save = new QPushButton(QStringLiteral("Save Setting"), box);
    save->setObjectName(QStringLiteral("cmdCDRSaveSetting"));
    form->addWidget(save, 4, 2);
    // Column 1, the fields, takes any extra width, so the captions and the "..." button stay
    // narrow.
    form->setColumnStretch(1, 1);
}

// The calls list above the download, export and settings boxes, in one frame (framCallsTab) that
// the statistics view later puts in a tab: the list gives up room first, the boxes below stay whole.
void buildCallPage(QFrame* page) {
    auto* layout = new QVBoxLayout(page);
    auto* callsTab = new QWidget(page);
    callsTab->setObjectName(QStringLiteral("framCallsTab"));
    auto* tabLayout = new QVBoxLayout(callsTab);
    auto* calls = groupBox(callsTab, QStringLiteral("framCalls"), QStringLiteral("Calls Report"));
    auto* list = new QTableView(calls);
    list->setObjectName(QStringLiteral("lsvCallReport"));
    calls->layout()->addWidget(list);
    auto* listRow = buttonRow(calls);
    auto* total = new QLabel(QStringLiteral("Total records:"), calls);
    total->setObjectName(QStringLiteral("lblCDRTotal"));
    listRow->insertWidget(0, total);
    rowButton(listRow, calls, QStringLiteral("cmdCallsRefresh"), QStringLiteral("Refresh"));
    rowButton(listRow, calls, QStringLiteral("cmdCallsClear"), QStringLiteral("Clear"));
    // The list gets stretch 1 and the lower boxes none, so the boxes keep their natural height.
    tabLayout->addWidget(calls, 1);

    auto* lower = new QHBoxLayout;
    auto* download = groupBox(callsTab, QStringLiteral("framCDRDownload"), QStringLiteral("CDR Download"));
    auto* progress = new QProgressBar(download);
    progress->setObjectName(QStringLiteral("ucCDRProg"));
    progress->setValue(0);
    download->layout()->addWidget(progress);
    auto* downloadRow = buttonRow(download);
    rowButton(downloadRow, download, QStringLiteral("cmdCDRDownload"), QStringLiteral("Start"));
    rowButton(downloadRow, download, QStringLiteral("cmdCDRDownStop"), QStringLiteral("Stop"));
    auto* exportBox = groupBox(callsTab, QStringLiteral("framCDRExport"), QStringLiteral("Export to:"));
    auto* exportRow = buttonRow(exportBox);
    // The suffixes are not in display order (Access _2, CSV _1, XML _3); code that finds these
    // buttons uses the suffixes, not the position.
    rowButton(exportRow, exportBox, QStringLiteral("cmdCDRExport_2"), QStringLiteral("Access"));
    rowButton(exportRow, exportBox, QStringLiteral("cmdCDRExport_1"), QStringLiteral("CSV"));
    rowButton(exportRow, exportBox, QStringLiteral("cmdCDRExport_3"), QStringLiteral("XML"));
    auto* settings = groupBox(callsTab, QStringLiteral("framCDRSetting"), QStringLiteral("CDR Setting"));
    buildCdrSettings(settings);
    // Download over export, beside the settings: narrow enough for a small screen with a large font.
    auto* downloadAndExport = new QVBoxLayout;
    downloadAndExport->addWidget(download);
    downloadAndExport->addWidget(exportBox);
    lower->addLayout(downloadAndExport, 1);
    lower->addWidget(settings, 2);
    tabLayout->addLayout(lower);
    layout->addWidget(callsTab, 1);
}

// The B-Ch / Port page's view (AllocationPage) fills this frame.
void buildAllocationPage(QFrame* page) {
    new QVBoxLayout(page);
}

void buildDebugPage(QFrame* page) {
    // Unlike the other pages, the debug page's controls are built here by DebugPage itself.
    DebugPage::build(page);
}

// The DELA page's view (DelaPage) fills this frame.
void buildDelaPage(QFrame* page) {
    new QVBoxLayout(page);
}

} // namespace

// Callers pass 0 to 5. Any other index gives a named but empty frame.
QFrame* buildPage(int index, QWidget* parent) {
    auto* page = new QFrame(parent);
    page->setObjectName(QStringLiteral("framMenu_%1").arg(index));
    switch (index) {
    case 0:
        buildMainPage(page);
        break;
    case 1:
        buildIsdnPage(page);
        break;
    case 2:
        buildCallPage(page);
        break;
    case 3:
        buildAllocationPage(page);
        break;
    case 4:
        buildDebugPage(page);
        break;
    case 5:
        buildDelaPage(page);
        break;
    default:
        break;
    }
    return page;
}

} // namespace mainpages
