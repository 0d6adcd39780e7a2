/*
 * Builds two alarm widgets: a group box that lists the monitor's open alarms, and a dialog that
 * edits the alarm rules. The panel reads AlarmMonitor::openAlarms when it is built and again each
 * time the monitor emits alarmsChanged, rebuilding its list from scratch and putting the open
 * count in its title. The rules dialog is filled from an AlarmRules value and gives one back
 * through rules(), which reads every control, reports the first badly written working time or day
 * text, and still returns usable values. The rules button only emits rulesRequested, so opening
 * the dialog is up to whoever listens.
 */
#include "alarm_panel.h"

#include "monitor/alarm_monitor.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>

// The monitor is held by reference, so it must outlive the panel.
AlarmPanel::AlarmPanel(AlarmMonitor& alarms, QWidget* parent)
    : QGroupBox(QStringLiteral("Alarms"), parent), m_alarms(alarms) {
    setObjectName(QStringLiteral("framAlarms"));
    auto* layout = new QVBoxLayout(this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstAlarms"));
    m_list->setRootIsDecorated(false);
    m_list->setHeaderLabels({QStringLiteral("Start"), QStringLiteral("Port"), QStringLiteral("Alarm")});
    m_list->header()->setStretchLastSection(true);
    m_list->setColumnWidth(0, 140);
    m_list->setColumnWidth(1, 40);
    m_list->setMinimumHeight(70);
    layout->addWidget(m_list);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* rules = new QPushButton(QStringLiteral("Alarm rules..."), this);
    rules->setObjectName(QStringLiteral("cmdAlarmRules"));
    row->addWidget(rules);
    layout->addLayout(row);
    connect(rules, &QPushButton::clicked, this, &AlarmPanel::rulesRequested);
    // The connection is made before the first refill, so the list starts with the alarms already
    // open and then follows every later change.
    connect(&m_alarms, &AlarmMonitor::alarmsChanged, this, &AlarmPanel::refill);
    refill();
}

// Clears and rebuilds every row from the monitor's current open alarms, so an alarm that has ended
// never stays in the list.
void AlarmPanel::refill() {
    m_list->clear();
    for (const AlarmMonitor::Alarm& a : m_alarms.openAlarms()) {
        auto* item = new QTreeWidgetItem(m_list);
        // The start is milliseconds since the epoch, written in the monitor's chosen date order.
        item->setText(0,
                      datedisplay::moment(QDateTime::fromMSecsSinceEpoch(a.started), m_alarms.dateOrder()));
        item->setText(1, QString::number(a.port));
        item->setText(2, a.text);
        item->setForeground(2, QColor(180, 0, 20));
    }
    // With three alarms open the title reads "Alarms (3 open)"; with none it is plain "Alarms".
    setTitle(m_alarms.openAlarms().empty()
                 ? QStringLiteral("Alarms")
                 : QStringLiteral("Alarms (%1 open)").arg(m_alarms.openAlarms().size()));
}

AlarmRulesDialog::AlarmRulesDialog(const AlarmRules& rules, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmAlarmRules"));
    setWindowTitle(QStringLiteral("Alarm rules"));
    auto* form = new QFormLayout(this);
    // Each spin box runs from 0 to max and shows "off" in place of 0, its minimum.
    const auto spin = [this](const char* name, int max, int value, const QString& suffix) {
        auto* box = new QSpinBox(this);
        box->setObjectName(QLatin1String(name));
        box->setRange(0, max);
        box->setValue(value);
        box->setSuffix(suffix);
        box->setSpecialValueText(QStringLiteral("off"));
        return box;
    };
    m_asrPercent = spin("txtAlarmAsrPercent", 100, rules.asrPercent, QStringLiteral(" %"));
    m_asrCalls = spin("txtAlarmAsrCalls", 10000, rules.asrCalls, QStringLiteral(" calls"));
    auto* asrRow = new QHBoxLayout;
    asrRow->addWidget(m_asrPercent);
    asrRow->addWidget(new QLabel(QStringLiteral("over the last"), this));
    asrRow->addWidget(m_asrCalls);
    form->addRow(QStringLiteral("SIM answer rate below:"), asrRow);
    m_unregistered = spin("txtAlarmUnregistered", 100000, rules.unregisteredMinutes, QStringLiteral(" min"));
    form->addRow(QStringLiteral("Port unregistered longer than:"), m_unregistered);
    m_noCall = spin("txtAlarmNoCall", 10000, rules.noCallHours, QStringLiteral(" h"));
    form->addRow(QStringLiteral("No call on a port for:"), m_noCall);
    // The working times are stored as minutes and shown as text through AlarmRules::timeText.
    m_workStart = new QLineEdit(AlarmRules::timeText(rules.workStartMinutes), this);
    m_workStart->setObjectName(QStringLiteral("txtAlarmWorkStart"));
    m_workEnd = new QLineEdit(AlarmRules::timeText(rules.workEndMinutes), this);
    m_workEnd->setObjectName(QStringLiteral("txtAlarmWorkEnd"));
    auto* workRow = new QHBoxLayout;
    workRow->addWidget(m_workStart);
    workRow->addWidget(new QLabel(QStringLiteral("to"), this));
    workRow->addWidget(m_workEnd);
    form->addRow(QStringLiteral("Working time (HH:mm):"), workRow);
    m_workDays = new QLineEdit(rules.workDays, this);
    m_workDays->setObjectName(QStringLiteral("txtAlarmWorkDays"));
    m_workDays->setToolTip(QStringLiteral("1 Monday ... 7 Sunday"));
    form->addRow(QStringLiteral("Working days (1 = Monday):"), m_workDays);
    m_tone = new QCheckBox(QStringLiteral("Play a tone when an alarm is raised"), this);
    m_tone->setObjectName(QStringLiteral("chkAlarmTone"));
    m_tone->setChecked(rules.tone);
    form->addRow(m_tone);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Save | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Save)->setObjectName(QStringLiteral("cmdAlarmRulesSave"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

AlarmRules AlarmRulesDialog::rules(QString* problem) const {
    AlarmRules r;
    r.asrPercent = m_asrPercent->value();
    r.asrCalls = m_asrCalls->value();
    r.unregisteredMinutes = m_unregistered->value();
    r.noCallHours = m_noCall->value();
    r.tone = m_tone->isChecked();
    // minutesOf gives a negative value for a time it cannot read, which the problem check and the
    // fallbacks below rely on.
    const int start = AlarmRules::minutesOf(m_workStart->text());
    const int end = AlarmRules::minutesOf(m_workEnd->text());
    QString days;
    bool daysOk = true;
    // Digits 1 to 7 are kept once each, in the order first typed; spaces and commas are skipped.
    // "1, 2,2 5" gives "125". Any other character is dropped but marks the text wrong, so "1-5"
    // gives "15" with daysOk false.
    for (QChar c : m_workDays->text().trimmed()) {
        if (c >= u'1' && c <= u'7') {
            if (!days.contains(c))
                days += c;
        } else if (c != u' ' && c != u',') {
            daysOk = false;
        }
    }
    // problem may be null. A bad time is reported before bad days, so only the first fault is
    // named.
    if (problem) {
        problem->clear();
        if (start < 0 || end < 0)
            *problem = QStringLiteral("The working time must be written as HH:mm, from 00:00 to 24:00.");
        else if (!daysOk)
            *problem = QStringLiteral("The working days are digits from 1 (Monday) to 7 (Sunday).");
    }
    // The returned rules stay usable even when a problem is reported: an unreadable start becomes
    // 0 (00:00) and an unreadable end becomes 1440 (24:00).
    r.workStartMinutes = std::max(start, 0);
    r.workEndMinutes = end < 0 ? 24 * 60 : end;
    r.workDays = days;
    return r;
}
