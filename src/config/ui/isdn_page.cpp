/*
 * Builds the System page and keeps it in step with IsdnSettings and GatewayClock. The ISDN frame's
 * data travels as isdn::Controls: controls reads the widgets into it and setControls writes them
 * back. showRequested passes the current controls through settings.show and displays what comes
 * back, and Write sends controls(). In the time frame, a one-second timer copies the computer's
 * time, to the minute, into the pickers while m_follow is set. An operator edit stops this, and
 * timeWritten or cleared start it again. The offset label compares the gateway's clock with the
 * computer's on displayChanged and on every show.
 */
#include "isdn_page.h"
#include "config/ui/page_widgets.h"

#include "config/clock_command.h"
#include "config/gateway_clock.h"
#include "seams/timer_source.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShowEvent>
#include <QTimeEdit>
#include <QVBoxLayout>

using pagewidgets::lineEdit;
using pagewidgets::markRefused;
using pagewidgets::named;
using pagewidgets::safeField;

namespace {

// A new selector shows nothing until a position is set.
QComboBox* selector(QWidget* parent, const char* name, const QStringList& texts) {
    auto* box = named(new QComboBox(parent), name);
    box->addItems(texts);
    box->setCurrentIndex(-1);
    return box;
}

} // namespace

// m_follower must exist before setFollowing(true), which starts it. The picker writes that
// setFollowing(true) triggers through followComputerClock run with m_settingPickers set, so the
// change handlers do not turn following off.
IsdnPage::IsdnPage(IsdnSettings& settings, GatewayClock& clock, QWidget* parent)
    : QWidget(parent), m_settings(settings), m_clock(clock) {
    setObjectName(QStringLiteral("IsdnPage"));
    build();
    connect(&m_settings, &IsdnSettings::showRequested, this,
            [this] { setControls(m_settings.show(controls())); });
    // Resets the ISDN frame to a default Controls, starts following the computer's clock again and
    // redraws the offset.
    connect(&m_settings, &IsdnSettings::cleared, this, [this] {
        setControls({});
        setFollowing(true);
        updateOffset();
    });
    connect(&m_settings, &IsdnSettings::fieldRefused, this,
            [this](const QString& name) { markRefused(findChild<QWidget*>(name)); });
    connect(&m_settings, &IsdnSettings::timeWritten, this, [this] { setFollowing(true); });
    connect(&m_clock, &GatewayClock::displayChanged, this, &IsdnPage::updateOffset);
    // The weekday follows every date change, including the page's own writes. Following stops only
    // for changes made outside followComputerClock.
    connect(m_date, &QDateEdit::dateChanged, this, [this](const QDate& date) {
        m_day->setCurrentIndex(clockcommand::weekdayPosition(date));
        if (!m_settingPickers)
            setFollowing(false);
    });
    connect(m_time, &QTimeEdit::timeChanged, this, [this] {
        if (!m_settingPickers)
            setFollowing(false);
    });
    // The timer comes from the settings' timer source, not from a QTimer created here.
    m_follower = m_settings.timers().createTimer();
    m_follower->setInterval(1000);
    connect(m_follower.get(), &Timer::timeout, this, &IsdnPage::followComputerClock);
    setFollowing(true);
}

IsdnPage::~IsdnPage() = default;

void IsdnPage::setFollowing(bool follow) {
    m_follow = follow;
    if (follow) {
        followComputerClock();
        m_follower->start();
    } else {
        m_follower->stop();
    }
}

// Seconds are dropped. Example: at 14:37:52 the time picker gets 14:37, and the ticks up to 14:38
// change nothing because the values are compared before they are set. m_settingPickers marks these
// writes as the page's own.
void IsdnPage::followComputerClock() {
    if (!m_follow)
        return;
    const QDateTime now = m_settings.computerNow();
    const QTime minute(now.time().hour(), now.time().minute());
    m_settingPickers = true;
    if (m_date->date() != now.date())
        m_date->setDate(now.date());
    if (m_time->time() != minute)
        m_time->setTime(minute);
    m_day->setCurrentIndex(clockcommand::weekdayPosition(m_date->date()));
    m_settingPickers = false;
}

void IsdnPage::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* isdnBox = named(new QGroupBox(QStringLiteral("ISDN Setting"), this), "framISDN");
    auto* form = new QGridLayout(isdnBox);
    int row = 0;
    // A label goes in column 2c and its control in column 2c + 1; a pair placed in column 1 ends
    // the row. Example: System version fills cells (0,0) and (0,1), ISM version fills (0,2) and
    // (0,3), and row becomes 1.
    const auto addRow = [&](const char* caption, QWidget* control, int column = 0) {
        form->addWidget(new QLabel(QString::fromLatin1(caption), isdnBox), row, column * 2);
        form->addWidget(control, row, column * 2 + 1);
        if (column == 1)
            ++row;
    };
    m_systemVersion = named(new QLineEdit(isdnBox), "TxtSystemVer");
    m_systemVersion->setReadOnly(true);
    m_ismVersion = named(new QLineEdit(isdnBox), "TxtISM_VER");
    m_ismVersion->setReadOnly(true);
    addRow("System version:", m_systemVersion);
    addRow("ISM version:", m_ismVersion, 1);
    m_networkAccess = selector(isdnBox, "CmbNetworkAccess", isdn::texts(isdn::networkAccessTable()));
    m_connectionMode = selector(isdnBox, "CmbConnectionMode", isdn::texts(isdn::connectionModeTable()));
    addRow("Network access:", m_networkAccess);
    addRow("Connection mode:", m_connectionMode, 1);
    m_incomingCalls = selector(isdnBox, "CmbIncomingCalls", isdn::texts(isdn::incomingCallsTable()));
    m_minCalled = safeField(isdnBox, "txtMinCalledNum", 2);
    addRow("Incoming Calls:", m_incomingCalls);
    addRow("Min called number digits:", m_minCalled, 1);
    // Shown as the gateway reports them and written back unchanged.
    m_country = selector(isdnBox, "CmbCountryCode", isdn::texts(isdn::countryTable()));
    m_country->setEnabled(false);
    m_isdnVersion = selector(isdnBox, "CmbISDNVersion", isdn::texts(isdn::isdnVersionTable()));
    m_isdnVersion->setEnabled(false);
    addRow("Country Code:", m_country);
    addRow("ISDN Version:", m_isdnVersion, 1);
    m_localAddress = safeField(isdnBox, "txtLocalAddress", 16);
    m_subAddress = safeField(isdnBox, "TxtLocalSubAddress", 4);
    addRow("Local address:", m_localAddress);
    addRow("Local sub address:", m_subAddress, 1);
    m_typeOfNumber = selector(isdnBox, "cmbTypeOfNumber", isdn::typeOfNumberTexts());
    m_numberingPlan = selector(isdnBox, "cmbNumIdentif", isdn::numberingPlanTexts());
    addRow("Type of number:", m_typeOfNumber);
    addRow("Numbering Plan indentification:", m_numberingPlan, 1);
    // Only the two control columns widen.
    form->setColumnStretch(1, 1);
    form->setColumnStretch(3, 1);
    auto* isdnButtons = new QHBoxLayout;
    isdnButtons->addStretch();
    auto* refresh = named(new QPushButton(QStringLiteral("Refresh"), isdnBox), "cmdIsdnRefresh");
    auto* write = named(new QPushButton(QStringLiteral("Write ISDN Setting"), isdnBox), "CmdWriteISDN");
    isdnButtons->addWidget(refresh);
    isdnButtons->addWidget(write);
    // After six rows of pairs, row is 6. The buttons go in row 7 across all four columns, and the
    // empty row 6 takes the stretch that pushes them to the bottom.
    form->addLayout(isdnButtons, row + 1, 0, 1, 4);
    form->setRowStretch(row, 1);
    // The ISDN frame gets three parts of the height and the time frame one.
    layout->addWidget(isdnBox, 3);

    auto* timeBox = named(new QGroupBox(QStringLiteral("System time setting"), this), "framSystemTime");
    auto* timeRow = new QHBoxLayout(timeBox);
    m_date = named(new QDateEdit(timeBox), "dtpDate");
    m_date->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    m_date->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 31));
    m_date->setCalendarPopup(true);
    m_time = named(new QTimeEdit(timeBox), "dtpClock");
    // Minutes only, matching the minute precision of followComputerClock.
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_day = selector(timeBox, "cmbDay", clockcommand::weekdayTexts());
    m_date->setToolTip(QStringLiteral("Follows the computer's clock until changed"));
    m_time->setToolTip(QStringLiteral("Follows the computer's clock until changed"));
    m_offset = named(new QLabel(timeBox), "lblClockOffset");
    auto* setTime = named(new QPushButton(QStringLiteral("Set System Time"), timeBox), "cmdSetTime");
    timeRow->addWidget(new QLabel(QStringLiteral("Date:"), timeBox));
    timeRow->addWidget(m_date);
    timeRow->addWidget(m_day);
    timeRow->addWidget(new QLabel(QStringLiteral("Time:"), timeBox));
    timeRow->addWidget(m_time);
    timeRow->addWidget(m_offset, 1);
    timeRow->addWidget(setTime);
    layout->addWidget(timeBox, 1);

    connect(refresh, &QPushButton::clicked, this, [this] { m_settings.refresh(); });
    connect(write, &QPushButton::clicked, this, [this] { m_settings.write(controls()); });
    // The settings are also told whether the pickers were still following the computer's clock.
    connect(setTime, &QPushButton::clicked, this,
            [this] { m_settings.setTime(m_date->date(), m_time->time(), m_follow); });
}

// An empty combo gives -1. The disabled country and version selectors are read as well, so they go
// back to the gateway with the rest.
isdn::Controls IsdnPage::controls() const {
    isdn::Controls c;
    c.networkAccess = m_networkAccess->currentIndex();
    c.connectionMode = m_connectionMode->currentIndex();
    c.incomingCalls = m_incomingCalls->currentIndex();
    c.country = m_country->currentIndex();
    c.isdnVersion = m_isdnVersion->currentIndex();
    c.typeOfNumber = m_typeOfNumber->currentIndex();
    c.numberingPlan = m_numberingPlan->currentIndex();
    c.minCalledDigits = m_minCalled->text();
    c.localAddress = m_localAddress->text();
    c.localSubAddress = m_subAddress->text();
    c.systemVersion = m_systemVersion->text();
    c.ismVersion = m_ismVersion->text();
    return c;
}

void IsdnPage::setControls(const isdn::Controls& c) {
    m_networkAccess->setCurrentIndex(c.networkAccess);
    m_connectionMode->setCurrentIndex(c.connectionMode);
    m_incomingCalls->setCurrentIndex(c.incomingCalls);
    m_country->setCurrentIndex(c.country);
    m_isdnVersion->setCurrentIndex(c.isdnVersion);
    m_typeOfNumber->setCurrentIndex(c.typeOfNumber);
    m_numberingPlan->setCurrentIndex(c.numberingPlan);
    m_minCalled->setText(c.minCalledDigits);
    m_localAddress->setText(c.localAddress);
    m_subAddress->setText(c.localSubAddress);
    m_systemVersion->setText(c.systemVersion);
    m_ismVersion->setText(c.ismVersion);
}

// Compares the gateway's current time with the computer's and shows the text
// clockcommand::offsetText makes of the difference.
void IsdnPage::updateOffset() {
    m_offset->setText(clockcommand::offsetText(m_settings.gatewayNow(), m_settings.computerNow()));
}

void IsdnPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Opening the page (not the window coming back) shows or reads the settings.
    if (!event->spontaneous())
        m_settings.pageShown();
    // Runs on every show, including spontaneous ones, so the offset is fresh whenever the page
    // becomes visible.
    updateOffset();
}
