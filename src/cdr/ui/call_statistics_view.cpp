/*
 * The statistics tab: date, port and SIM controls, three charts and a table. "Show" starts a count
 * on CallStatisticsRunner. Its finished signal brings the buckets to onResult, which stores them,
 * refills the port and SIM boxes and folds the figures for the chosen period and subject. Those
 * figures drive the charts, the summary line and the table model, whose rows are also what "Export
 * CSV" writes. The pair m_sourceChanges and m_countedAt lets a result counted before the store's
 * source changed be dropped instead of shown.
 */
#include "call_statistics_view.h"

#include "cdr/cdr_export.h"
#include "cdr/cdr_store.h"
#include "seams/prompter.h"
#include "settings/cdr_settings.h"

#include <QBarSeries>
#include <QBarSet>
#include <QBoxLayout>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

// A model reset makes attached views ask again for counts and headers; row 0 of the new rows is
// the header.
void StatisticsTableModel::setRows(std::vector<QStringList> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// The header row is not a data row, so the count is one less: a header and two rows give 2, and no
// rows at all give 0.
int StatisticsTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || m_rows.empty() ? 0 : int(m_rows.size()) - 1;
}

// The header row fixes the column count; data rows shorter than it show blanks through value()
// below.
int StatisticsTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() || m_rows.empty() ? 0 : int(m_rows.front().size());
}

QVariant StatisticsTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::TextAlignmentRole))
        return {};
    // Columns from index 4 on are right-aligned; the others get the view's default alignment.
    if (role == Qt::TextAlignmentRole)
        return index.column() >= 4 ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    // The model row is shifted by one past the header; QStringList::value gives an empty string
    // for a column the row lacks.
    return m_rows[std::size_t(index.row() + 1)].value(index.column());
}

// Only the horizontal header has text; the view hides the vertical one.
QVariant StatisticsTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || m_rows.empty())
        return {};
    return m_rows.front().value(section);
}

namespace {

// The view takes the chart; the legend is hidden because each chart carries a single series.
QChartView* chartView(const QString& name, const QString& title, QWidget* parent) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->hide();
    chart->setMargins(QMargins(2, 2, 2, 2));
    chart->setBackgroundRoundness(0);
    auto* view = new QChartView(chart, parent);
    view->setObjectName(name);
    view->setRenderHint(QPainter::Antialiasing);
    // Room for the title, a few count labels and the days' names standing upright, in the font used.
    view->setMinimumHeight(QFontMetrics(chart->titleFont()).height() * 11);
    return view;
}

// removeAllSeries deletes the series, but removeAxis only detaches, so each axis is deleted here;
// without that every redraw would leave the old axes behind. The loop runs over the list that
// axes() returned before any removal.
void clearChart(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* axis : chart->axes()) {
        chart->removeAxis(axis);
        delete axis;
    }
}

// A count axis from 0 with whole-number ticks of 1, 2 or 5 times a power of ten, at most `most` of them.
void countAxis(QValueAxis* axis, double top, int most) {
    // Steps run 1, 2, 5, 10, 20, 50 and so on: a step whose text starts with 2 grows by 2.5, any
    // other doubles. For example, with top 37 and most 6, steps 1, 2 and 5 leave more than 5
    // intervals, so the step becomes 10.
    double step = 1;
    while (top / step > most - 1) {
        const double next = QString::number(step).startsWith(u'2') ? step * 2.5 : step * 2;
        step = next;
    }
    // At least one step, so a top of 0 still gives 0..1. With top 37 and step 10, the end is 40,
    // giving ticks at 0, 10, 20, 30 and 40.
    const double end = std::max(step, std::ceil(top / step) * step);
    // When range and interval already match, the queued refit after a plot-area change leaves the
    // axis untouched.
    if (axis->max() == end && axis->tickInterval() == step)
        return;
    axis->setRange(0, end);
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(step);
    axis->setLabelFormat(QStringLiteral("%d"));
}

// A count axis with as many ticks as the plot's height has room for (at most six), so its labels
// are never cut short, however small the window or large the font.
void fitCountAxis(QChart* chart, QValueAxis* axis, double top) {
    // Ticks are spaced at least one and a half label lines apart. For example, a 200 px plot with
    // 16 px labels has room for 8, clamped to 6; a 40 px plot gives 1, raised to 2.
    const auto fit = [chart, axis, top] {
        const int line = QFontMetrics(axis->labelsFont()).height();
        const int room = int(chart->plotArea().height() / (line * 1.5));
        countAxis(axis, top, std::clamp(room, 2, 6));
    };
    // The first fit uses the plot area as it is now; the queued refit below corrects it once
    // layout has placed the plot.
    fit();
    // After the layout pass that moved the plot: a range changed inside it leaves the bars unplaced.
    QObject::connect(chart, &QChart::plotAreaChanged, axis, fit, Qt::QueuedConnection);
}

// The days under the bars, each name at its day's bar: past twelve days only every few days are
// named, and past four the names stand upright, so each has the room it needs.
QCategoryAxis* dayAxis(QChart* chart, const std::vector<callstats::DayFigure>& days,
                       datedisplay::DateOrder order) {
    // Starting at -0.5 with range -0.5..n-0.5 centres bar i on value i, where its label is placed.
    auto* x = new QCategoryAxis(chart);
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setStartValue(-0.5);
    x->setRange(-0.5, double(days.size()) - 0.5);
    // One label every ceil(n/12) days. For example, 30 days give every 3, so labels at days 0, 3,
    // …, 27; 12 or fewer days label each bar; no days gives 1 and no labels.
    const std::size_t every = std::max<std::size_t>(1, (days.size() + 11) / 12);
    for (std::size_t i = 0; i < days.size(); i += every)
        x->append(days[i].day.toString(datedisplay::dayMonthFormat(order)), double(i));
    if (days.size() > 4)
        x->setLabelsAngle(-90);
    return x;
}

// Days of the period as bars; a bar is too narrow for a whole date: its label is the day and month,
// the year stands in the period.
void dayBars(QChart* chart, const std::vector<callstats::DayFigure>& days,
             const std::function<double(const callstats::Counts&)>& value, double maxY, const QColor& colour,
             datedisplay::DateOrder order) {
    // The axis top starts from maxY, so a chart never shows less than that range, and grows to the
    // largest bar.
    clearChart(chart);
    auto* set = new QBarSet(QString());
    set->setColor(colour);
    double top = maxY;
    for (const callstats::DayFigure& day : days) {
        const double v = value(day.counts);
        *set << v;
        top = std::max(top, v);
    }
    auto* series = new QBarSeries(chart);
    series->append(set);
    // Each bar fills 0.8 of its day's slot, leaving a gap between days.
    series->setBarWidth(0.8);
    chart->addSeries(series);
    QCategoryAxis* x = dayAxis(chart, days, order);
    auto* y = new QValueAxis(chart);
    // Qt Charts needs an axis added to the chart before a series can attach to it, hence this
    // order.
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    fitCountAxis(chart, y, top);
}

} // namespace

// The default chooser opens a non-modal save dialog that deletes itself when closed. It hands done
// the chosen file, or an empty string on cancel, which exportCsv ignores; setSaveChooser can
// replace it.
CallStatisticsView::CallStatisticsView(Parts parts, QWidget* parent) : QWidget(parent), m_parts(parts) {
    setObjectName(QStringLiteral("framCallStatistics"));
    m_chooseFile = [this](const QString& filter, std::function<void(const QString&)> done) {
        auto* dialog = new QFileDialog(this, QString(), QString(), filter);
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setDefaultSuffix(QStringLiteral("csv"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QFileDialog::finished, dialog, [dialog, done](int result) {
            const QStringList files = dialog->selectedFiles();
            done(result == QDialog::Accepted && !files.isEmpty() ? files.front() : QString());
        });
        dialog->open();
    };
    auto* layout = new QVBoxLayout(this);
    auto* controls = new QHBoxLayout;
    // The format is set here from whatever date order the settings hold now; showEvent sets it
    // again once they are loaded.
    const auto dateEdit = [this](const char* name) {
        auto* edit = new QDateEdit(this);
        edit->setObjectName(QLatin1String(name));
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(datedisplay::dayFormat(dateOrder()));
        return edit;
    };
    m_fromEdit = dateEdit("dtpStatsFrom");
    m_toEdit = dateEdit("dtpStatsTo");
    m_port = new QComboBox(this);
    m_port->setObjectName(QStringLiteral("cmbStatsPort"));
    m_sim = new QComboBox(this);
    m_sim->setObjectName(QStringLiteral("cmbStatsSim"));
    m_show = new QPushButton(QStringLiteral("Show"), this);
    m_show->setObjectName(QStringLiteral("cmdStatsShow"));
    m_export = new QPushButton(QStringLiteral("Export CSV"), this);
    m_export->setObjectName(QStringLiteral("cmdStatsExport"));
    // Export stays off until a count has succeeded and figures exist.
    m_export->setEnabled(false);
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblStatsState"));
    controls->addWidget(new QLabel(QStringLiteral("From:"), this));
    controls->addWidget(m_fromEdit);
    controls->addWidget(new QLabel(QStringLiteral("To:"), this));
    controls->addWidget(m_toEdit);
    controls->addWidget(new QLabel(QStringLiteral("Port:"), this));
    controls->addWidget(m_port);
    controls->addWidget(new QLabel(QStringLiteral("SIM:"), this));
    controls->addWidget(m_sim);
    controls->addWidget(m_show);
    controls->addWidget(m_export);
    controls->addStretch(1);
    layout->addLayout(controls);
    // The summary on a line of its own: however long, it never widens the page.
    layout->addWidget(m_state);

    // Charts above the table in a 3:1 split of the height.
    auto* splitter = new QSplitter(Qt::Vertical, this);
    auto* charts = new QWidget(splitter);
    auto* chartRows = new QVBoxLayout(charts);
    chartRows->setContentsMargins(0, 0, 0, 0);
    m_perHour = chartView(QStringLiteral("chtStatsPerHour"), QStringLiteral("Calls per hour"), charts);
    chartRows->addWidget(m_perHour);
    auto* dayRow = new QHBoxLayout;
    m_asr = chartView(QStringLiteral("chtStatsAsr"), QStringLiteral("ASR per day (%)"), charts);
    m_acd = chartView(QStringLiteral("chtStatsAcd"), QStringLiteral("ACD per day (seconds)"), charts);
    dayRow->addWidget(m_asr);
    dayRow->addWidget(m_acd);
    chartRows->addLayout(dayRow);
    m_tableView = new QTableView(splitter);
    m_tableView->setObjectName(QStringLiteral("tblStats"));
    m_tableView->setModel(&m_table);
    m_tableView->verticalHeader()->hide();
    m_tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tableView->horizontalHeader()->setStretchLastSection(true);
    m_tableView->setWordWrap(false);
    m_tableView->verticalHeader()->setDefaultSectionSize(m_tableView->fontMetrics().height() + 6);
    m_tableView->horizontalHeader()->setDefaultSectionSize(90);

    splitter->addWidget(charts);
    splitter->addWidget(m_tableView);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    // The default period is the last seven days, today included: today minus 6 through today.
    const QDate today = QDate::currentDate();
    setPeriod(today.addDays(-6), today);
    // With no buckets yet the boxes hold only "All ports" and "All SIMs".
    fillSubjects();
    connect(m_show, &QPushButton::clicked, this, [this] { showStatistics(); });
    connect(m_export, &QPushButton::clicked, this, [this] {
        m_chooseFile(QStringLiteral("Comma Separated Values file (*.csv)"),
                     [this](const QString& fileName) { exportCsv(fileName); });
    });
    // SIMs are listed per port, so a port change refills the SIM box before redrawing.
    // fillSubjects blocks both boxes' signals, so refilling does not loop back here.
    connect(m_port, &QComboBox::currentIndexChanged, this, [this] {
        fillSubjects();
        showFigures();
    });
    connect(m_sim, &QComboBox::currentIndexChanged, this, [this] { showFigures(); });
    // A source change bumps the generation counter, so a count still running for the old source is
    // dropped when it finishes.
    connect(&m_runner, &CallStatisticsRunner::finished, this, &CallStatisticsView::onResult);
    connect(&m_parts.store, &CdrStore::sourceChanged, this, &CallStatisticsView::forgetFigures);
}

CallStatisticsView::~CallStatisticsView() = default;

// Returns null when the frame has no parent or the parent's layout is not a box layout.
CallStatisticsView* CallStatisticsView::install(QWidget* callsFrame, Parts parts) {
    QWidget* page = callsFrame ? callsFrame->parentWidget() : nullptr;
    auto* layout = page ? qobject_cast<QBoxLayout*>(page->layout()) : nullptr;
    if (!layout)
        return nullptr;
    // When the frame is not found in the layout, the tabs go first with stretch 0. They are
    // inserted before the frame is removed so its index still holds, and addTab then moves the
    // frame into the first tab.
    const int at = layout->indexOf(callsFrame);
    const int stretch = at >= 0 ? layout->stretch(at) : 0;
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName(QStringLiteral("tabCallReport"));
    layout->insertWidget(std::max(at, 0), tabs, stretch);
    layout->removeWidget(callsFrame);
    tabs->addTab(callsFrame, QStringLiteral("Calls"));
    auto* view = new CallStatisticsView(parts, tabs);
    tabs->addTab(view, QStringLiteral("Statistics"));
    return view;
}

datedisplay::DateOrder CallStatisticsView::dateOrder() const {
    return datedisplay::orderOf(m_parts.settings.DateFormat);
}

void CallStatisticsView::showEvent(QShowEvent* event) {
    // The date-order setting is read once the page's settings are loaded, after the view was made.
    for (QDateEdit* edit : {m_fromEdit, m_toEdit})
        edit->setDisplayFormat(datedisplay::dayFormat(dateOrder()));
    QWidget::showEvent(event);
}

void CallStatisticsView::setPeriod(const QDate& from, const QDate& to) {
    m_fromEdit->setDate(from);
    m_toEdit->setDate(to);
}

// Returns false and changes nothing counted when a count runs, the period is reversed, there is no
// source, or the runner refuses to start.
bool CallStatisticsView::showStatistics() {
    if (m_runner.isRunning())
        return false;
    const QDate from = m_fromEdit->date(), to = m_toEdit->date();
    if (to < from) {
        m_parts.prompter.ask({QStringLiteral("Statistics"),
                              QStringLiteral("The period ends before it starts."), Prompt::Icon::Warning});
        return false;
    }
    // A server holds the rows of the gateway connected; a file is the gateway's own.
    const callstats::Source source = callstats::sourceOf(m_parts.store);
    // With a server named, the gateway's ESN must be known; without one, a file must be.
    if (source.server.isEmpty() ? source.file.isEmpty() : source.esn.isEmpty()) {
        m_state->setText(QStringLiteral("No call records of a gateway yet."));
        return false;
    }
    const bool dayFirst = dateOrder() == datedisplay::DateOrder::DayFirst;
    if (!m_runner.start(source, {from, to, dayFirst}))
        return false;
    // The period and source generation are recorded only after the start succeeded, so a refused
    // start keeps the figures already shown.
    m_from = from;
    m_to = to;
    m_countedAt = m_sourceChanges;
    m_show->setEnabled(false);
    m_export->setEnabled(false);
    m_state->setText(QStringLiteral("Counting..."));
    return true;
}

// "Show" comes back in every case. A stale result leaves export off, as forgetFigures already
// turned it off.
void CallStatisticsView::onResult(const callstats::Buckets& result) {
    m_show->setEnabled(true);
    if (m_countedAt != m_sourceChanges) {
        m_state->setText(QString()); // counted for a gateway no longer shown
        return;
    }
    if (!result.ok) {
        m_state->setText(QString());
        m_parts.prompter.ask({QStringLiteral("Statistics"),
                              QStringLiteral("The call records could not be counted: ") + result.error,
                              Prompt::Icon::Warning});
        return;
    }
    // On success, the subject boxes are rebuilt from the new buckets, keeping each choice that
    // still exists, and then the figures are drawn.
    m_buckets = result.buckets;
    fillSubjects();
    showFigures();
    m_export->setEnabled(true);
    emit shown();
}

// The generation increment marks any running count as stale. While a count runs, "Counting..."
// stays until onResult clears it.
void CallStatisticsView::forgetFigures() {
    ++m_sourceChanges;
    m_buckets.clear();
    m_figures = {};
    m_from = m_to = QDate();
    m_table.setRows({});
    for (QChartView* chart : {m_perHour, m_asr, m_acd})
        clearChart(chart->chart());
    fillSubjects();
    m_export->setEnabled(false);
    if (!m_runner.isRunning())
        m_state->setText(QString());
}

// The current choices are read first so they can be restored. A port or SIM missing from the new
// lists makes findData give -1, and the choice falls back to index 0, "All".
void CallStatisticsView::fillSubjects() {
    const QString port = m_port->currentData().toString();
    const QString sim = m_sim->currentData().toString();
    {
        // Signals are blocked while rebuilding, or clearing and refilling would fire the index
        // handlers, which call back into this method and showFigures.
        const QSignalBlocker blockPort(m_port);
        m_port->clear();
        m_port->addItem(QStringLiteral("All ports"), QString());
        for (const QString& p : callstats::portsOf(m_buckets))
            m_port->addItem(QStringLiteral("Port ") + p, p);
        m_port->setCurrentIndex(std::max(0, m_port->findData(port)));
    }
    const QSignalBlocker blockSim(m_sim);
    m_sim->clear();
    m_sim->addItem(QStringLiteral("All SIMs"), QString());
    const QString chosenPort = m_port->currentData().toString();
    // A specific port is needed to list SIMs; under "All ports" only "All SIMs" is offered.
    if (!chosenPort.isEmpty())
        for (const QString& s : callstats::simsOf(m_buckets, chosenPort))
            m_sim->addItem(QStringLiteral("SIM ") + s, s);
    m_sim->setCurrentIndex(std::max(0, m_sim->findData(sim)));
}

// m_from is invalid before the first successful count and after forgetFigures, so nothing is drawn
// from empty buckets.
void CallStatisticsView::showFigures() {
    if (!m_from.isValid())
        return;
    // An empty port or SIM value, as "All" carries, is passed as is to fold.
    m_figures = callstats::fold(m_buckets, m_from, m_to,
                                {m_port->currentData().toString(), m_sim->currentData().toString()});
    m_table.setRows(callstats::table(m_figures, dateOrder()));
    // Set after the reset, as the reset clears earlier widths.
    m_tableView->setColumnWidth(1, 190);
    m_state->setText(QStringLiteral("%1 calls, %2 answered, ASR %3 %, ACD %4 s")
                         .arg(m_figures.total.calls)
                         .arg(m_figures.total.answered)
                         .arg(QString::number(m_figures.total.asr(), 'f', 1))
                         .arg(m_figures.total.acd()));

    QChart* hours = m_perHour->chart();
    clearChart(hours);
    auto* line = new QLineSeries(hours);
    // Starting at 1 keeps a 0..1 axis when the period has no calls.
    double top = 1;
    for (const callstats::HourFigure& h : m_figures.perHour) {
        // The records' times are the gateway's local times, shown as they are.
        const QDateTime at(h.hour.date(), h.hour.time());
        line->append(double(at.toMSecsSinceEpoch()), double(h.counts.calls));
        top = std::max(top, double(h.counts.calls));
    }
    hours->addSeries(line);
    // Ticks at midnights (every three hours for a single day).
    auto* x = new QDateTimeAxis(hours);
    // One day shows 00:00 to 24:00 with 9 ticks, every three hours. Longer periods tick every
    // ceil(days/8) days, and the range is widened to whole steps so each tick lands on a midnight.
    // For example, 10 days give a step of 2 and 5 steps, so 6 ticks over 10 days; 20 days give a
    // step of 3 and 7 steps, so 8 ticks over 21 days.
    const qint64 days = m_from.daysTo(m_to) + 1;
    if (days == 1) {
        x->setFormat(QStringLiteral("HH:mm"));
        x->setTickCount(9);
        x->setRange(QDateTime(m_from, QTime(0, 0)), QDateTime(m_from.addDays(1), QTime(0, 0)));
    } else {
        const qint64 step = (days + 7) / 8;
        const qint64 ticks = (days + step - 1) / step;
        x->setFormat(datedisplay::dayFormat(dateOrder()));
        x->setTickCount(int(ticks + 1));
        x->setRange(QDateTime(m_from, QTime(0, 0)), QDateTime(m_from.addDays(ticks * step), QTime(0, 0)));
    }
    auto* y = new QValueAxis(hours);
    hours->addAxis(x, Qt::AlignBottom);
    hours->addAxis(y, Qt::AlignLeft);
    line->attachAxis(x);
    line->attachAxis(y);
    fitCountAxis(hours, y, top);

    // ASR bars start from 100, so its axis always reaches 100 %; ACD bars start from 1 second.
    dayBars(
        m_asr->chart(), m_figures.perDay, [](const callstats::Counts& c) { return c.asr(); }, 100,
        QColor(44, 160, 44), dateOrder());
    dayBars(
        m_acd->chart(), m_figures.perDay, [](const callstats::Counts& c) { return double(c.acd()); }, 1,
        QColor(31, 119, 180), dateOrder());
}

// A cancelled chooser gives an empty name, and before any figures the table is empty; either way
// nothing is written. Otherwise the header and rows shown are written.
void CallStatisticsView::exportCsv(const QString& fileName) {
    if (fileName.isEmpty() || m_table.rows().empty())
        return;
    const cdrexport::Result result = csvtable::writeTableFile(fileName, m_table.rows());
    if (!result.ok)
        m_parts.prompter.ask({QStringLiteral("Statistics"),
                              QStringLiteral("The file ") + fileName +
                                  QStringLiteral(" could not be written: ") + result.error,
                              Prompt::Icon::Warning});
}
