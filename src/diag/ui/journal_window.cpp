/*
 * Shows the write journal in a top-level window: a table view on the shared JournalTableModel with
 * a filter bar above it. The gateway and outcome combos are read together into a JournalFilter
 * that is handed to the model, and open() and Refresh rebuild the gateway list and reload the
 * model. Model signals drive the count label and a single column fit. Export asks for a file name
 * through a replaceable callback chooser, then journalexport writes the CSV from the model.
 */
#include "journal_window.h"

#include "diag/journal_export.h"
#include "diag/journal_table_model.h"
#include "widgets/file_dialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The outcome filter's entries: shown text and outcome code (-1: all).
struct OutcomeChoice {
    const char* text;
    int outcome;
};
// The combo lists these in this order; applyFilter reads the stored code back, with -1 meaning no
// outcome filter and 0 selecting entries whose outcome code is 0.
constexpr OutcomeChoice kOutcomeChoices[] = {
    {"All outcomes", -1},
    {"confirmed", int(WriteJournal::Outcome::Confirmed)},
    {"refused", int(WriteJournal::Outcome::Refused)},
    {"no answer", int(WriteJournal::Outcome::NoAnswer)},
    {"skipped by Ignore", int(WriteJournal::Outcome::Ignored)},
    {"abandoned by Abort", int(WriteJournal::Outcome::Aborted)},
    {"abandoned by a disconnect", int(WriteJournal::Outcome::Disconnected)},
    {"abandoned by a new write", int(WriteJournal::Outcome::Replaced)},
    {"no outcome", 0},
};
} // namespace

JournalWindow::JournalWindow(JournalTableModel& model, Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), m_model(model), m_prompter(prompter) {
    setObjectName(QStringLiteral("frmJournal"));
    setWindowTitle(QStringLiteral("Write journal"));
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    filters->addWidget(new QLabel(QStringLiteral("Gateway:"), this));
    m_gateway = new QComboBox(this);
    m_gateway->setObjectName(QStringLiteral("cmbJournalGateway"));
    m_gateway->setMinimumContentsLength(16);
    m_gateway->setToolTip(QStringLiteral("Show the lines written to one gateway (by its ESN), or to all"));
    filters->addWidget(m_gateway);
    filters->addSpacing(12);
    filters->addWidget(new QLabel(QStringLiteral("Outcome:"), this));
    m_outcome = new QComboBox(this);
    m_outcome->setObjectName(QStringLiteral("cmbJournalOutcome"));
    m_outcome->setToolTip(QStringLiteral("Show the lines of one outcome, or all"));
    for (const OutcomeChoice& choice : kOutcomeChoices)
        m_outcome->addItem(QString::fromLatin1(choice.text), choice.outcome);
    filters->addWidget(m_outcome);
    auto* refresh = new QPushButton(QStringLiteral("Refresh"), this);
    refresh->setObjectName(QStringLiteral("cmdJournalRefresh"));
    refresh->setToolTip(QStringLiteral("Read the journal file again"));
    filters->addWidget(refresh);
    auto* exportButton = new QPushButton(QStringLiteral("Export"), this);
    exportButton->setObjectName(QStringLiteral("cmdJournalExport"));
    exportButton->setToolTip(QStringLiteral("Write the entries the filters find to a CSV file"));
    filters->addWidget(exportButton);
    filters->addStretch(1);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblJournalCount"));
    filters->addWidget(m_count);
    layout->addLayout(filters);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("lsvJournal"));
    m_table->setModel(&m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->hide();
    // Each row is one line of text plus 6 pixels high, which suits word wrap being off.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 6);
    QHeaderView* header = m_table->horizontalHeader();
    // The columns are measured once, on the newest rows; a refresh or a new line never moves them again,
    // so the widths the operator set stay. The line comes last: a line longer than the window
    // scrolls, the outcome before it stays in view.
    header->setResizeContentsPrecision(200);
    // Interactive lets the operator drag the widths; after fitColumnsOnce nothing resizes them
    // automatically.
    header->setSectionResizeMode(QHeaderView::Interactive);
    layout->addWidget(m_table, 1);

    // The default save chooser, replaceable through setSaveChooser; it suggests WriteJournal.csv
    // and hands the chosen name to done.
    m_chooseFile = [this](const QString& filter, std::function<void(const QString&)> done) {
        filedialogs::openSaveDialog(this, QString(), QStringLiteral("WriteJournal.csv"), filter,
                                    std::move(done));
    };

    connect(m_gateway, &QComboBox::activated, this, &JournalWindow::applyFilter);
    connect(m_outcome, &QComboBox::activated, this, &JournalWindow::applyFilter);
    connect(refresh, &QPushButton::clicked, this, [this] {
        fillGateways();
        m_model.reload();
    });
    connect(exportButton, &QPushButton::clicked, this, [this] {
        m_chooseFile(QStringLiteral("Comma Separated Values file (*.csv)"), [this](const QString& fileName) {
            // The CSV is taken from the model when the name arrives, so it follows whatever
            // filters are in force at that moment.
            journalexport::writeCsv(m_model, fileName, m_prompter);
        });
    });
    // countChanged both updates the label and may trigger the one-time fit; a model reset updates
    // only the label.
    connect(&m_model, &JournalTableModel::countChanged, this, &JournalWindow::showCount);
    connect(&m_model, &JournalTableModel::countChanged, this, &JournalWindow::fitColumnsOnce);
    connect(&m_model, &JournalTableModel::modelReset, this, &JournalWindow::showCount);
    resize(980, 520);
}

void JournalWindow::open() {
    fillGateways();
    m_model.reload();
    // showNormal restores a minimized or hidden window before raise and activateWindow bring it to
    // the front.
    showNormal();
    raise();
    activateWindow();
}

void JournalWindow::fitColumnsOnce() {
    // Fitting waits for the first non-empty content, so an empty first load leaves it for a later
    // fill; once done, the flag blocks every refit.
    if (m_columnsFitted || m_model.rowCount() == 0)
        return;
    m_columnsFitted = true;
    m_table->resizeColumnsToContents();
}

void JournalWindow::fillGateways() {
    // The choice is remembered by its item data because clear() discards every item; "All
    // gateways" carries no data, so chosen is invalid in that case.
    const QVariant chosen = m_gateway->currentData();
    m_gateway->clear();
    m_gateway->addItem(QStringLiteral("All gateways"));
    for (const QString& esn : m_model.gateways())
        m_gateway->addItem(esn.isEmpty() ? QStringLiteral("(no ESN)") : esn,
                           esn.isNull() ? QStringLiteral("") : esn);
    // Example: with "G1" chosen and still listed, at is its new row and the model keeps its
    // filter; if G1 is gone, findData gives -1 and the combo falls back to row 0.
    const int at = chosen.isValid() ? m_gateway->findData(chosen) : 0;
    m_gateway->setCurrentIndex(std::max(0, at));
    // The gateway shown before is gone from the file: show all.
    if (chosen.isValid() && at < 0)
        applyFilter();
}

void JournalWindow::applyFilter() {
    // The filter is built fresh from both combos each time, so changing one keeps the other's
    // choice; an invalid gateway datum leaves esn unset, which means all gateways.
    JournalFilter filter;
    const QVariant esn = m_gateway->currentData();
    if (esn.isValid())
        filter.esn = esn.toString();
    const int outcome = m_outcome->currentData().toInt();
    // -1 ("All outcomes") leaves the outcome unset.
    if (outcome >= 0)
        filter.outcome = outcome;
    m_model.setFilter(filter);
}

void JournalWindow::showCount() {
    // When the journal could not be read, the label shows the model's problem in red instead of a
    // count.
    if (!m_model.readOk()) {
        m_count->setStyleSheet(QStringLiteral("color: #a00000"));
        m_count->setText(QStringLiteral("The journal cannot be read: ") + m_model.problem());
        return;
    }
    m_count->setStyleSheet(QString());
    const qint64 matching = m_model.matchingCount();
    const int shown = m_model.rowCount();
    // Example: 1500 matching entries with 1000 rows shown gives "newest 1000 of 1500 entries"; 1
    // gives "1 entry"; 0 gives "0 entries".
    m_count->setText(matching > shown ? QStringLiteral("newest %1 of %2 entries").arg(shown).arg(matching)
                     : matching == 1  ? QStringLiteral("1 entry")
                                      : QStringLiteral("%1 entries").arg(matching));
}
