#pragma once

#include "settings/monitor_history_settings.h"

#include <QDialog>
#include <QGroupBox>

class AlarmMonitor;
class QCheckBox;
class QLineEdit;
class QSpinBox;
class QTreeWidget;
class Prompter;

// The open alarms of the monitor (framAlarms): one row per alarm with its
// start time, port and text (lstAlarms), the whole text wrapped and in its
// tool tip; the button that edits the rules (cmdAlarmRules) and the one that
// shows every alarm recorded (cmdAlarmHistory).
class AlarmPanel : public QGroupBox {
    Q_OBJECT
public:
    AlarmPanel(AlarmMonitor& alarms, QWidget* parent = nullptr);
    QTreeWidget* list() const { return m_list; }

signals:
    void rulesRequested();
    void historyRequested();

private:
    void refill();

    AlarmMonitor& m_alarms;
    QTreeWidget* m_list = nullptr;
};

// "Alarm rules": the three rules, the working time and the tone, saved in Setting.xml.
class AlarmRulesDialog : public QDialog {
    Q_OBJECT
public:
    AlarmRulesDialog(const AlarmRules& rules, QWidget* parent = nullptr);
    // The rules as the controls hold them; the message of the first wrong value in *problem.
    AlarmRules rules(QString* problem) const;

private:
    QSpinBox* m_asrPercent;
    QSpinBox* m_asrCalls;
    QSpinBox* m_unregistered;
    QSpinBox* m_noCall;
    QLineEdit* m_workStart;
    QLineEdit* m_workEnd;
    QLineEdit* m_workDays;
    QCheckBox* m_tone;
};
