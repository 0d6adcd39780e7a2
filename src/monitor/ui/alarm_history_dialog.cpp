/*
 * Shows the alarm monitor's history as a filterable list and exports the filtered rows as CSV.
 * Every combo box, the text field and the monitor's alarmsChanged signal call refill. refill
 * rebuilds the list from alarmhistory::table with the current filter, and the table's first row is
 * the header. Export gets a file name through the stored chooser and writes the same rows, header
 * included.
 */
#include "alarm_history_dialog.h"

#include "model/csv_table.h"
#include "monitor/alarm_monitor.h"
#include "seams/prompter.h"
#include "widgets/file_dialogs.h"
#include "widgets/wrapping_item_delegate.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {
// Index of the alarm text column. It gets the tooltip and the open colour, and every column before
// it is sized to its contents.
constexpr int kTextColumn = 6;
} // namespace

AlarmHistoryDialog::AlarmHistoryDialog(AlarmMonitor& alarms, Prompter& prompter, QWidget* parent)
    : QDialog(parent), m_alarms(alarms), m_prompter(prompter) {
    setObjectName(QStringLiteral("frmAlarmHistory"));
    setWindowTitle(QStringLiteral("Alarm history"));
    resize(900, 420);
    // The export button goes through this chooser, which calls back with the chosen file name.
    m_chooseFile = [this](const QString& filter, std::function<void(const QString&)> done) {
        filedialogs::openSaveDialog(this, QStringLiteral("Export CSV"), QStringLiteral("alarms.csv"), filter,
                                    std::move(done));
    };
    auto* layout = new QVBoxLayout(this);
    auto* filters = new QHBoxLayout;
    const auto combo = [this, filters](const char* name, const QStringList& items) {
        auto* box = new QComboBox(this);
        box->setObjectName(QLatin1String(name));
        box->addItems(items);
        filters->addWidget(box);
        // Any change of selection rebuilds the list at once.
        connect(box, &QComboBox::currentIndexChanged, this, &AlarmHistoryDialog::refill);
        return box;
    };
    m_rule = combo("cmbAlarmRule",
                   {QStringLiteral("All rules"), AlarmMonitor::kindName(AlarmMonitor::Kind::LowAnswerRate),
                    AlarmMonitor::kindName(AlarmMonitor::Kind::Unregistered),
                    AlarmMonitor::kindName(AlarmMonitor::Kind::NoCalls)});
    QStringList ports{QStringLiteral("All ports")};
    for (int port = 1; port <= AlarmMonitor::kPorts; ++port)
        ports << QStringLiteral("Port %1").arg(port);
    m_port = combo("cmbAlarmPort", ports);
    m_sim = combo("cmbAlarmSim", {QStringLiteral("All SIMs"), QStringLiteral("SIM 1"),
                                  QStringLiteral("SIM 2"), QStringLiteral("SIM 3"), QStringLiteral("SIM 4")});
    // filter casts this index directly to alarmhistory::State, so the order of these items decides
    // which state each one selects.
    m_state = combo("cmbAlarmState",
                    {QStringLiteral("Open and ended"), QStringLiteral("Open"), QStringLiteral("Ended")});
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("txtAlarmFilter"));
    m_text->setPlaceholderText(QStringLiteral("Text in the alarm"));
    m_text->setClearButtonEnabled(true);
    filters->addWidget(m_text, 1);
    connect(m_text, &QLineEdit::textChanged, this, &AlarmHistoryDialog::refill);
    layout->addLayout(filters);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstAlarmHistory"));
    m_list->setRootIsDecorated(false);
    m_list->setAlternatingRowColors(true);
    new WrappingItemDelegate(m_list);
    // A table built from an empty history still has its header row, and that row supplies the
    // column titles.
    m_list->setHeaderLabels(alarmhistory::table({}, {}, m_alarms.dateOrder(), 0).front());
    for (int column = 0; column < kTextColumn; ++column)
        m_list->header()->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(true);
    layout->addWidget(m_list, 1);

    auto* bottom = new QHBoxLayout;
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblAlarmCount"));
    bottom->addWidget(m_count, 1);
    auto* exportButton = new QPushButton(QStringLiteral("Export CSV"), this);
    exportButton->setObjectName(QStringLiteral("cmdAlarmExport"));
    bottom->addWidget(exportButton);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("cmdAlarmHistoryClose"));
    bottom->addWidget(close);
    layout->addLayout(bottom);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        m_chooseFile(QStringLiteral("Comma Separated Values file (*.csv)"),
                     [this](const QString& fileName) { exportCsv(fileName); });
    });
    connect(&m_alarms, &AlarmMonitor::alarmsChanged, this, &AlarmHistoryDialog::refill);
    // Fills the list once at the start, since no signal has fired yet.
    refill();
}

alarmhistory::Filter AlarmHistoryDialog::filter() const {
    alarmhistory::Filter f;
    // Index 0 is the "All" item in every combo box. The rule is passed by its kind name, while
    // port and SIM are passed as their indexes, with 0 meaning all.
    if (m_rule->currentIndex() > 0)
        f.rule = m_rule->currentText();
    f.port = m_port->currentIndex();
    f.sim = m_sim->currentIndex();
    f.state = alarmhistory::State(m_state->currentIndex());
    // Spaces around the filter text are ignored.
    f.text = m_text->text().trimmed();
    return f;
}

std::vector<QStringList> AlarmHistoryDialog::rows() const {
    return alarmhistory::table(m_alarms.history(), filter(), m_alarms.dateOrder(), m_alarms.now());
}

void AlarmHistoryDialog::refill() {
    const std::vector<QStringList> table = rows();
    m_list->clear();
    // Starts at 1 to skip the header row.
    for (std::size_t i = 1; i < table.size(); ++i) {
        auto* item = new QTreeWidgetItem(m_list, table[i]);
        item->setToolTip(kTextColumn, table[i][kTextColumn]);
        // An empty second column marks an alarm that is still open, and its text is drawn red.
        if (table[i][1].isEmpty())
            item->setForeground(kTextColumn, QColor(180, 0, 20)); // still open
    }
    // The header row is not counted, and exactly one row reads "1 alarm".
    const std::size_t shown = table.size() - 1;
    m_count->setText(shown == 1 ? QStringLiteral("1 alarm") : QStringLiteral("%1 alarms").arg(shown));
}

void AlarmHistoryDialog::exportCsv(const QString& fileName) {
    // An empty name writes nothing.
    if (fileName.isEmpty())
        return;
    // Writes the rows under the current filter, computed again rather than read back from the
    // widget.
    const csvtable::Result result = csvtable::writeTableFile(fileName, rows());
    // Only a failed write is reported, with the writer's error text; a successful write shows
    // nothing.
    if (!result.ok)
        m_prompter.ask({QStringLiteral("Alarm history"),
                        QStringLiteral("The file ") + fileName + QStringLiteral(" could not be written: ") +
                            result.error,
                        Prompt::Icon::Warning});
}
