#pragma once

#include "monitor/alarm_history.h"

#include <QDialog>
#include <functional>

class AlarmMonitor;
class Prompter;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;

// "Alarm history" (frmAlarmHistory): every alarm recorded for the gateway with its start, end, duration,
// rule, port and SIM (lstAlarmHistory), newest first, narrowed by rule, port, SIM, open or ended and a text,
// and written as CSV with "Export CSV" (cmdAlarmExport). Follows the monitor as alarms start and end.
class AlarmHistoryDialog : public QDialog {
    Q_OBJECT
public:
    using SaveChooser = std::function<void(const QString& filter, std::function<void(const QString&)> done)>;

    AlarmHistoryDialog(AlarmMonitor& alarms, Prompter& prompter, QWidget* parent = nullptr);
    // Test seam: how the export asks for its file.
    void setSaveChooser(SaveChooser chooser) { m_chooseFile = std::move(chooser); }
    QTreeWidget* list() const { return m_list; }
    alarmhistory::Filter filter() const;

    void refill();
    void exportCsv(const QString& fileName);

private:
    std::vector<QStringList> rows() const;

    AlarmMonitor& m_alarms;
    Prompter& m_prompter;
    SaveChooser m_chooseFile;
    QComboBox* m_rule = nullptr;
    QComboBox* m_port = nullptr;
    QComboBox* m_sim = nullptr;
    QComboBox* m_state = nullptr;
    QLineEdit* m_text = nullptr;
    QTreeWidget* m_list = nullptr;
    QLabel* m_count = nullptr;
};
