/*
 * Wires the widgets already on a calls page frame, each found by object name, to the calls list
 * model, the report, the download and the settings. Header clicks sort the list, and column widths
 * follow the first rows whenever the model resets or first gains rows. The total follows the
 * report's signal, and the download bar is swapped for a ProgressBarView tied to the download's
 * skin. Export and folder buttons go through replaceable choosers, and saveSetting sends the edits
 * to the report and writes back the values it returns.
 */
#include "calls_page_view.h"

#include "cdr/calls_list_model.h"
#include "cdr/calls_report.h"
#include "cdr/cdr_download.h"
#include "settings/cdr_settings.h"
#include "widgets/file_dialogs.h"
#include "widgets/progress_bar_view.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <algorithm>

namespace {

// A non-modal directory dialog that deletes itself when closed; done gets the folder, or an empty
// string on cancel.
void openFolderDialog(QWidget* parent, const QString& title, std::function<void(const QString&)> done) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
        const QStringList files = dialog->selectedFiles();
        done(result == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
    });
    dialog->open();
}

} // namespace

// findChild searches all of the page's descendants by name and gives null when none matches. Most
// lookups here use the result directly, so those widgets must be on the page; txtCDRStore and
// ucCDRProg are optional.
template <typename T> T* CallsPageView::child(const QString& name) const {
    return m_page->findChild<T*>(name);
}

CallsPageView::CallsPageView(QFrame* page, Parts parts, QObject* parent)
    : QObject(parent), m_page(page), m_parts(parts) {
    // The suggested name is read when the dialog opens, so exportTo sets it just before calling
    // this.
    m_chooseFile = [this, page](const QString& filter, auto done) {
        filedialogs::openSaveDialog(page, QString(), m_suggestedName, filter, std::move(done));
    };
    m_chooseFolder = [page](const QString& title, auto done) {
        openFolderDialog(page, title, std::move(done));
    };

    // The list over its model; a header click sorts, a second click on the same column reverses.
    m_list = child<QTableView>(QStringLiteral("lsvCallReport"));
    m_list->setModel(&m_parts.list);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->setDefaultSectionSize(m_list->fontMetrics().height() + 6);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setSectionsClickable(true);
    // No sort indicator until the first header click actually sorts.
    m_list->horizontalHeader()->setSortIndicatorShown(false);
    m_list->horizontalHeader()->setDefaultSectionSize(110);
    // Wide enough for each heading; measuring the rows would scan a million of them.
    for (int column = 0; column < m_parts.list.columnCount(); ++column)
        m_list->horizontalHeader()->resizeSection(
            column, std::max(110, m_list->horizontalHeader()->sectionSizeHint(column)));
    connect(m_list->horizontalHeader(), &QHeaderView::sectionClicked, this, &CallsPageView::onHeaderClicked);
    // Once rows are there, each column takes the width of its widest text among the
    // first rows (Sim ID, the times), never less than its heading; a longer text is
    // elided and shown whole in the cell's tip.
    m_list->setTextElideMode(Qt::ElideRight);
    // A reset always refits. Inserted rows refit only until a fit has seen rows, so later batches
    // do not rescan.
    connect(&m_parts.list, &QAbstractItemModel::modelReset, this, [this] { fitColumns(); });
    connect(&m_parts.list, &QAbstractItemModel::rowsInserted, this, [this] {
        if (!m_columnsFitted)
            fitColumns();
    });

    // The total and its caption are two labels.
    m_total = child<QLabel>(QStringLiteral("lblCDRTotal"));
    // The caption goes just before the total in the first box layout of its parent that holds the
    // total.
    auto* caption = new QLabel(QStringLiteral("Total records:"), m_total->parentWidget());
    caption->setObjectName(QStringLiteral("lblCDRTotalCaption"));
    for (QBoxLayout* layout : m_total->parentWidget()->findChildren<QBoxLayout*>()) {
        const int at = layout->indexOf(m_total);
        if (at >= 0) {
            layout->insertWidget(at, caption);
            break;
        }
    }
    m_total->setText(m_parts.report.totalText());
    m_total->setMinimumWidth(60);
    connect(&m_parts.report, &CallsReport::totalChanged, m_total, &QLabel::setText);

    // The download bar shows the CDR clock; the hidden keep count beside it.
    if (auto* old = child<QWidget>(QStringLiteral("ucCDRProg"))) {
        m_bar = new ProgressBarView(m_parts.bar, old->parentWidget());
        m_bar->setObjectName(QStringLiteral("ucCDRProg"));
        // Its longest texts stay on one line.
        m_bar->setMinimumWidth(
            m_bar->fontMetrics().horizontalAdvance(QStringLiteral("Next check will start in 9999 min")) + 24);
        old->setObjectName(QString());
        // The layout hands back the old widget's item, which is ours to delete.
        if (QLayout* layout = old->parentWidget()->layout())
            delete layout->replaceWidget(old, m_bar);
        delete old;
        // Hidden edit holding the keep count, starting at "0"; its text reaches the download
        // before each Start.
        m_keepCount = new QLineEdit(QStringLiteral("0"), m_bar->parentWidget());
        m_keepCount->setObjectName(QStringLiteral("txtCDRTest"));
        m_keepCount->hide();
    }
    connect(&m_parts.download, &CdrDownload::skinChanged, this, &CallsPageView::showSkin);
    // Applies the download's current skin once; later changes arrive by signal.
    showSkin(m_parts.download.skin());

    connect(child<QPushButton>(QStringLiteral("cmdCallsRefresh")), &QPushButton::clicked, &m_parts.report,
            &CallsReport::Refresh);
    auto* clear = child<QPushButton>(QStringLiteral("cmdCallsClear"));
    connect(clear, &QPushButton::clicked, &m_parts.report, &CallsReport::Clear);
    // The button's enabled state and its tooltip both come from the report, refreshed on each
    // clearOfferChanged.
    const auto offerClear = [this, clear] {
        clear->setEnabled(m_parts.report.clearOffered());
        clear->setToolTip(m_parts.report.clearRefusal());
    };
    connect(&m_parts.report, &CallsReport::clearOfferChanged, this, offerClear);
    offerClear();
    connect(child<QPushButton>(QStringLiteral("cmdCDRDownload")), &QPushButton::clicked, this, [this] {
        if (m_keepCount)
            m_parts.download.setKeepCountText(m_keepCount->text());
        m_parts.download.Start();
    });
    connect(child<QPushButton>(QStringLiteral("cmdCDRDownStop")), &QPushButton::clicked, &m_parts.download,
            &CdrDownload::Stop);
    // The three export buttons cmdCDRExport_1..3 pass their number on to exportTo.
    for (int button = 1; button <= 3; ++button)
        connect(child<QPushButton>(QStringLiteral("cmdCDRExport_%1").arg(button)), &QPushButton::clicked,
                this, [this, button] { exportTo(button); });
    auto* header = child<QCheckBox>(QStringLiteral("chkCDRIncludeHeader"));
    // The header checkbox is enabled only while format radio 1 is chosen.
    for (int i = 0; i < 3; ++i)
        connect(child<QRadioButton>(QStringLiteral("optCDRFormat_%1").arg(i)), &QRadioButton::clicked, header,
                [header, i] { header->setEnabled(i == 1); });
    connect(child<QPushButton>(QStringLiteral("cmdCDRSelectPath")), &QPushButton::clicked, this, [this] {
        // A cancelled dialog gives an empty folder, which leaves the path as it was.
        m_chooseFolder(QStringLiteral("Select the CDR's directory ."), [this](const QString& folder) {
            if (!folder.isEmpty())
                child<QLineEdit>(QStringLiteral("txtCDRPath"))->setText(folder);
        });
    });
    connect(child<QPushButton>(QStringLiteral("cmdCDRSaveSetting")), &QPushButton::clicked, this,
            &CallsPageView::saveSetting);
    connect(&m_parts.report, &CallsReport::exportPathChanged, this,
            [this](const QString& path) { child<QLineEdit>(QStringLiteral("txtCDRPath"))->setText(path); });
}

// Settings are held as text. Header counts as checked for any nonzero number, so non-numeric text
// reads as 0. A format number with no matching radio checks nothing, and the header box is
// disabled for any format but 1.
void CallsPageView::showSettings() {
    const CdrSettings& s = m_parts.settings;
    child<QLineEdit>(QStringLiteral("txtCDRDownLimit"))->setText(s.DownLimit);
    child<QLineEdit>(QStringLiteral("txtCDRRecordLimit"))->setText(s.Max);
    child<QLineEdit>(QStringLiteral("txtCDRPath"))->setText(s.Path);
    if (auto* store = child<QLineEdit>(QStringLiteral("txtCDRStore")))
        store->setText(s.Store);
    auto* header = child<QCheckBox>(QStringLiteral("chkCDRIncludeHeader"));
    header->setChecked(s.Header.trimmed().toLongLong() != 0);
    const int format = int(s.Format.trimmed().toLongLong());
    if (auto* option = child<QRadioButton>(QStringLiteral("optCDRFormat_%1").arg(format)))
        option->setChecked(true);
    header->setEnabled(format == 1);
}

// A click on the column sorted ascending reverses it; any other click sorts ascending. For
// example, three clicks on one column give ascending, descending, ascending.
void CallsPageView::onHeaderClicked(int column) {
    const CallsListModel& list = m_parts.list;
    const Qt::SortOrder order = list.sortColumn() == column && list.sortOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    m_parts.list.sort(column, order);
    m_list->horizontalHeader()->setSortIndicatorShown(true);
    m_list->horizontalHeader()->setSortIndicator(column, order);
}

void CallsPageView::fitColumns() {
    QHeaderView* header = m_list->horizontalHeader();
    // Fitted only once rows exist, so a fit of an empty list lets the first inserted rows fit
    // again.
    m_columnsFitted = m_parts.list.rowCount() > 0;
    for (int column = 0; column < m_parts.list.columnCount(); ++column) {
        const int least = std::max(60, header->sectionSizeHint(column));
        int content = 0;
        for (int row = 0; row < std::min(m_parts.list.rowCount(), 200); ++row)
            content = std::max(content, m_list->fontMetrics().horizontalAdvance(
                                            m_parts.list.index(row, column).data().toString()) +
                                            16);
        // Width is the widest of the first 200 cells plus 16, never under the heading or 60, never
        // over 320. For example, a heading hint of 80 and a 400 px text give min(320, 416) = 320.
        header->resizeSection(column, std::min(320, std::max(least, content)));
    }
}

void CallsPageView::exportTo(int button) {
    // The suggested name is set first, so the chooser's dialog opens with it.
    m_suggestedName = m_parts.report.suggestedExportName(button);
    m_chooseFile(CallsReport::filterFor(button),
                 [this, button](const QString& fileName) { m_parts.report.ExportManual(button, fileName); });
}

void CallsPageView::saveSetting() {
    CallsReport::SettingsInput input;
    input.downLimit = child<QLineEdit>(QStringLiteral("txtCDRDownLimit"))->text();
    input.recordLimit = child<QLineEdit>(QStringLiteral("txtCDRRecordLimit"))->text();
    input.path = child<QLineEdit>(QStringLiteral("txtCDRPath"))->text();
    input.header = child<QCheckBox>(QStringLiteral("chkCDRIncludeHeader"))->isChecked();
    if (auto* store = child<QLineEdit>(QStringLiteral("txtCDRStore")))
        input.store = store->text();
    // With no radio checked, input.format keeps its default.
    for (int i = 0; i < 3; ++i)
        if (child<QRadioButton>(QStringLiteral("optCDRFormat_%1").arg(i))->isChecked())
            input.format = i;
    // The report returns the values it kept, and three fields are shown back from them; the record
    // limit edit is left as typed.
    const CallsReport::SettingsInput shown = m_parts.report.SaveSetting(input);
    child<QLineEdit>(QStringLiteral("txtCDRDownLimit"))->setText(shown.downLimit);
    child<QLineEdit>(QStringLiteral("txtCDRPath"))->setText(shown.path);
    if (auto* store = child<QLineEdit>(QStringLiteral("txtCDRStore")))
        store->setText(shown.store);
}

// Skin 1 colours the bar's chunk; any other skin clears the style sheet back to the default look.
void CallsPageView::showSkin(int skin) {
    // The count batch shows the bar in its alternate look.
    if (m_bar)
        m_bar->setStyleSheet(skin == 1 ? QStringLiteral("QProgressBar::chunk { background-color: #d08a1c; }")
                                       : QString());
}
