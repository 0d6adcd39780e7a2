#pragma once

#include "cdr/call_statistics.h"

#include <QAbstractTableModel>
#include <QWidget>
#include <functional>
#include <vector>

class CdrStore;
class Prompter;
class QBarSeries;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;
struct CdrSettings;

// The figures table of the statistics view, over the rows callstats::table() makes.
class StatisticsTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setRows(std::vector<QStringList> rows); // header first
    const std::vector<QStringList>& rows() const { return m_rows; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<QStringList> m_rows;
};

// The "Statistics" tab of the calls page: a period (dtpStatsFrom, dtpStatsTo),
// a port and SIM (cmbStatsPort, cmbStatsSim), "Show" (cmdStatsShow), the
// charts of calls per hour, ASR per day and ACD per day, and the same figures
// as a table (tblStats) that "Export CSV" (cmdStatsExport) writes. The figures
// are counted by the database on a worker thread; "Show" waits while it runs.
class CallStatisticsView : public QWidget {
    Q_OBJECT
public:
    struct Parts {
        CdrStore& store;
        CdrSettings& settings;
        Prompter& prompter;
    };
    using SaveChooser = std::function<void(const QString& filter, std::function<void(const QString&)> done)>;

    CallStatisticsView(Parts parts, QWidget* parent = nullptr);
    ~CallStatisticsView() override;

    // Puts the view on the calls page: the frame of the calls list (with its download, export and
    // settings boxes) and this view become the two tabs of tabCallReport ("Calls", "Statistics"),
    // in the frame's place, so either tab has the page's whole height.
    static CallStatisticsView* install(QWidget* callsFrame, Parts parts);

    void setSaveChooser(SaveChooser chooser) { m_chooseFile = std::move(chooser); }
    void setPeriod(const QDate& from, const QDate& to);
    // "Show": counts the period's calls; false when a count still runs.
    bool showStatistics();
    bool isRunning() const { return m_runner.isRunning(); }
    void exportCsv(const QString& fileName);
    const callstats::Figures& figures() const { return m_figures; }
    StatisticsTableModel& table() { return m_table; }

signals:
    void shown();

protected:
    void showEvent(QShowEvent* event) override;

private:
    datedisplay::DateOrder dateOrder() const;
    void onResult(const callstats::Buckets& result);
    void showFigures();
    void fillSubjects();
    // Another gateway (or another store) is shown: its figures are not the ones counted.
    void forgetFigures();

    Parts m_parts;
    CallStatisticsRunner m_runner;
    StatisticsTableModel m_table;
    std::vector<callstats::Bucket> m_buckets;
    callstats::Figures m_figures;
    QDate m_from, m_to;
    int m_sourceChanges = 0; // how often the store's source changed
    int m_countedAt = 0;     // m_sourceChanges when the running count started
    SaveChooser m_chooseFile;
    QDateEdit* m_fromEdit = nullptr;
    QDateEdit* m_toEdit = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_sim = nullptr;
    QPushButton* m_show = nullptr;
    QPushButton* m_export = nullptr;
    QLabel* m_state = nullptr;
    QChartView* m_perHour = nullptr;
    QChartView* m_asr = nullptr;
    QChartView* m_acd = nullptr;
    QTableView* m_tableView = nullptr;
};
