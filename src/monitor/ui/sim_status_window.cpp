/*
 * Builds the monitor window from the GatewayMonitor's models and keeps it in step with them. Model
 * signals only set bits in m_dirty through markDirty, which starts a single-shot timer; when it
 * fires, flush clears the bits and redraws just the flagged parts, so a burst of changes costs one
 * redraw. Alarm marks, statistics and the busy state skip the bits and are applied at once by
 * their own signals. Operator clicks go to PortActions, and a refused click puts its box back. The
 * statistics box, cell view, progress bar and dialer are unlaid-out children that centre places
 * over the window.
 */
#include "sim_status_window.h"

#include "monitor/gateway_monitor.h"
#include "monitor/status_model.h"
#include "monitor/ui/alarm_history_dialog.h"
#include "monitor/ui/alarm_panel.h"
#include "monitor/ui/cell_view.h"
#include "monitor/ui/color_legend_dialog.h"
#include "monitor/ui/dtmf_panel.h"
#include "monitor/ui/port_cell.h"
#include "monitor/ui/status_pictures.h"
#include "monitor/ui/timeline_panel.h"
#include "progress/queue_progress_clock.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"
#include "widgets/progress_bar_view.h"
#include "widgets/window_fit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Plain text format keeps texts that come from the gateway from being read as rich text markup.
QLabel* plainLabel(const QString& name, const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// The lowest byte is red, the next green, the third blue, and higher bits are dropped: 0x123456
// gives red 0x56, green 0x34, blue 0x12.
QColor fromValue(int value) {
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

// The repaint timer is set up before build and the signal connections, so markDirty always has a
// timer to start.
SimStatusWindow::SimStatusWindow(GatewayMonitor& monitor, TimerSource& timers, ColorChooser& chooser,
                                 Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window), m_monitor(monitor), m_chooser(chooser), m_prompter(prompter),
      m_repaint(timers.createTimer()) {
    setObjectName(QStringLiteral("frmSimStatus"));
    setWindowTitle(QStringLiteral("Gateway Monitor"));
    // Single-shot, and markDirty starts it only when idle, so the first change opens a 33 ms
    // window and later changes in it share one redraw.
    m_repaint->setSingleShot(true);
    m_repaint->setInterval(kRepaintMs);
    connect(m_repaint.get(), &Timer::timeout, this, &SimStatusWindow::flush);
    build(timers);
    buildMenu();
    resize(900, 860);
    windowfit::keepOnScreen(this);

    StatusModel& status = m_monitor.status();
    // Any port number other than 1 marks Port2.
    connect(&status, &StatusModel::portChanged, this,
            [this](int port) { markDirty(port == 1 ? Port1 : Port2); });
    connect(&status, &StatusModel::bChannelChanged, this, [this](int) { markDirty(BChannels); });
    connect(&status, &StatusModel::systemChanged, this, [this] { markDirty(System | Header); });
    for (int port = 1; port <= 2; ++port)
        connect(&m_monitor.animation(port), &RegistrationAnimation::textChanged, this,
                [this, port] { markDirty(port == 1 ? Port1 : Port2); });
    connect(&m_monitor.talkTime(), &TalkTimeCounter::textChanged, this, [this] { markDirty(Header); });
    connect(&m_monitor, &GatewayMonitor::timePanelChanged, this, [this] { markDirty(Header); });
    // Statistics and the busy state are not in the dirty bits; they are applied as soon as the
    // signal comes.
    connect(&m_monitor, &GatewayMonitor::statisticsChanged, this, &SimStatusWindow::syncStatistics);
    connect(&m_monitor, &GatewayMonitor::busyChanged, this, &SimStatusWindow::syncBusy);
    connect(&m_monitor.dialer(), &DtmfDialer::exitRequested, m_dialer, &QWidget::hide);
    // After a reset the floating statistics box and dialer are hidden, the dialer's entries
    // cleared, and every part redrawn.
    connect(&m_monitor, &GatewayMonitor::resetDone, this, [this] {
        m_statistics->hide();
        m_dialer->hide();
        m_dialer->clearEntries();
        markDirty(Port1 | Port2 | BChannels | System | Header);
    });
    // The first draw is done at once instead of waiting for the timer, with all five bits set.
    m_dirty = Port1 | Port2 | BChannels | System | Header;
    flush();
    // Alarm marks and the busy state are not covered by flush, so their first state is drawn here.
    drawAlarmMarks();
    syncBusy(m_monitor.isQueueBusy());
}

SimStatusWindow::~SimStatusWindow() = default;

void SimStatusWindow::build(TimerSource& timers) {
    // Everything but the buttons scrolls when the screen is too small for it; the buttons stay in sight.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(10, 8, 10, 8);
    auto* body = new QWidget;
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    // Only the scroller gets stretch; the button row is added to outer later, outside the scrolled
    // body.
    outer->addWidget(windowfit::verticalScroller(body, this), 1);

    auto* versionRow = new QHBoxLayout;
    versionRow->addWidget(new QLabel(QStringLiteral("Version of slave program :"), this));
    m_slaveVersion = plainLabel(QStringLiteral("lblSlaveVer"), QString(), this);
    versionRow->addWidget(m_slaveVersion);
    versionRow->addStretch(1);
    layout->addLayout(versionRow);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(new QLabel(QStringLiteral("Halyard System Time:"), this));
    m_hour = plainLabel(QStringLiteral("lblHoure"), QString(), this);
    m_minute = plainLabel(QStringLiteral("lblMinute"), QString(), this);
    m_second = plainLabel(QStringLiteral("lblSecond"), QString(), this);
    timeRow->addWidget(m_hour);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
    timeRow->addWidget(m_minute);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
    timeRow->addWidget(m_second);
    timeRow->addSpacing(10);
    m_date = plainLabel(QStringLiteral("lblDate"), QString(), this);
    timeRow->addWidget(m_date);
    timeRow->addSpacing(24);
    timeRow->addWidget(new QLabel(QStringLiteral("Gateway ESN:"), this));
    m_esn = plainLabel(QStringLiteral("lblESN"), QString(), this);
    timeRow->addWidget(m_esn);
    timeRow->addStretch(1);
    layout->addLayout(timeRow);

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Total calls minute:"), this));
    m_total = plainLabel(QStringLiteral("lblTotalCounter"), QStringLiteral("0"), this);
    QFont bold = m_total->font();
    bold.setBold(true);
    m_total->setFont(bold);
    totalRow->addWidget(m_total);
    totalRow->addSpacing(24);
    m_allocation = plainLabel(QStringLiteral("lblSYS_Status"), QString(), this);
    totalRow->addWidget(m_allocation);
    totalRow->addStretch(1);
    layout->addLayout(totalRow);

    auto* cellsRow = new QHBoxLayout;
    for (int port = 1; port <= 2; ++port) {
        auto* cell = new PortCell(port, this);
        m_cells[std::size_t(port - 1)] = cell;
        // If PortActions refuses the click, setEnableBox puts the box back without sending:
        // ticking gives checked true, and a refusal clears it again.
        connect(cell, &PortCell::enableClicked, this, [this, cell, port](bool checked) {
            if (!m_monitor.actions().portBoxClicked(port, checked))
                cell->setEnableBox(!checked);
        });
        connect(cell, &PortCell::menuRequested, this, [this, cell, port] {
            // Mapping (0, height) gives the button's bottom-left corner, so the menu opens just
            // under it.
            showPortMenu(port, cell->menuButton()->mapToGlobal(QPoint(0, cell->menuButton()->height())));
        });
        cellsRow->addWidget(cell);
    }
    layout->addLayout(cellsRow);

    auto* framesRow = new QHBoxLayout;
    auto* system = new QGroupBox(QStringLiteral("System Status"), this);
    system->setObjectName(QStringLiteral("framSystemStatus"));
    auto* systemLayout = new QVBoxLayout(system);
    // Rows top to bottom: COM, ISDN, LAN; the lamps are numbered by the system answer's fields.
    const std::pair<const char*, int> rows[] = {{"Com Port :", 1}, {"ISDN Line :", 3}, {"LAN   :", 2}};
    // Lamps are stored at field minus 1, so m_systemLamps holds COM, LAN, ISDN in that order even
    // though the rows show COM, ISDN, LAN.
    for (const auto& [caption, field] : rows) {
        auto* row = new QWidget(system);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel(QLatin1String(caption), row);
        label->setMinimumWidth(80);
        rowLayout->addWidget(label);
        auto* lamp = new LampPicture(row);
        lamp->setObjectName(QStringLiteral("imgSystemStatus_%1").arg(field));
        rowLayout->addWidget(lamp);
        rowLayout->addStretch(1);
        systemLayout->addWidget(row);
        m_systemLamps[std::size_t(field - 1)] = lamp;
        // Only the COM and LAN rows (indexes 0 and 1) can be hidden by drawSystem; the ISDN row
        // always shows.
        if (field != 3)
            m_linkRows[std::size_t(field - 1)] = row;
    }
    framesRow->addWidget(system);

    auto* bch = new QGroupBox(QStringLiteral("B-Ch Status"), this);
    bch->setObjectName(QStringLiteral("framBChStatus"));
    auto* bchLayout = new QVBoxLayout(bch);
    bchLayout->addWidget(new QLabel(QStringLiteral("        #     Cause"), bch));
    for (int n = 1; n <= 2; ++n) {
        auto* row = new QWidget(bch);
        // Without auto-fill the Window colour that drawBChannels sets in the palette would not be
        // painted.
        row->setAutoFillBackground(true);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(4, 2, 4, 2);
        auto* box = new QCheckBox(row);
        box->setObjectName(QStringLiteral("chkSTBEnable_%1").arg(n));
        box->setToolTip(QStringLiteral("Enable\\Disable B-ch"));
        // On refusal the box is set back with its signals blocked, so putting it back sends
        // nothing further.
        connect(box, &QCheckBox::clicked, this, [this, box, n](bool checked) {
            if (!m_monitor.actions().bChannelBoxClicked(n, checked)) {
                const QSignalBlocker block(box);
                box->setChecked(!checked);
            }
        });
        rowLayout->addWidget(box);
        auto* number = plainLabel(QStringLiteral("lblSTBBch_%1").arg(n), QString::number(n), row);
        number->setMinimumWidth(30);
        rowLayout->addWidget(number);
        auto* cause = plainLabel(QStringLiteral("lblSTBCause_%1").arg(n), QString(), row);
        cause->setMinimumWidth(120);
        rowLayout->addWidget(cause, 1);
        bchLayout->addWidget(row);
        m_bchBoxes[std::size_t(n - 1)] = box;
        m_bchLabels[std::size_t(n - 1)] = {number, cause};
        m_bchRows[std::size_t(n - 1)] = row;
    }
    framesRow->addWidget(bch, 1);
    // The alarm panel takes twice the stretch of the B-channel frame in the same row.
    m_alarmPanel = new AlarmPanel(m_monitor.alarms(), this);
    framesRow->addWidget(m_alarmPanel, 2);
    layout->addLayout(framesRow);
    connect(m_alarmPanel, &AlarmPanel::rulesRequested, this, &SimStatusWindow::showAlarmRules);
    connect(m_alarmPanel, &AlarmPanel::historyRequested, this, &SimStatusWindow::showAlarmHistory);
    // Alarm changes bypass the dirty bits and redraw the marks at once.
    connect(&m_monitor.alarms(), &AlarmMonitor::alarmsChanged, this, &SimStatusWindow::drawAlarmMarks);

    // The ports' history under their cells.
    m_timeline = new TimelinePanel(
        m_monitor.timeline(), timers, [this] { return m_monitor.timeline().now(); }, this);
    layout->addWidget(m_timeline, 3);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    const std::pair<const char*, const char*> names[] = {
        {"Hide", "cmdHide"}, {"Refresh", "cmdRefresh"}, {"DTMF Dialer", "cmdDTMF"}, {"Legend", "cmdLegend"}};
    for (const auto& [text, name] : names) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    }
    outer->addLayout(buttons);
    // The buttons are found by the object names set in the loop above, so those names and these
    // lookups must match.
    connect(findChild<QPushButton*>(QStringLiteral("cmdHide")), &QPushButton::clicked, this, &QWidget::hide);
    m_refresh = findChild<QPushButton*>(QStringLiteral("cmdRefresh"));
    // The button is kept in m_refresh so syncBusy can disable it while the queue is busy.
    connect(m_refresh, &QPushButton::clicked, &m_monitor, &GatewayMonitor::Refresh);
    connect(findChild<QPushButton*>(QStringLiteral("cmdDTMF")), &QPushButton::clicked, this,
            &SimStatusWindow::showDialer);
    connect(findChild<QPushButton*>(QStringLiteral("cmdLegend")), &QPushButton::clicked, this,
            &SimStatusWindow::showLegend);

    // Floating parts, hidden at start.
    m_statistics = new QFrame(this);
    m_statistics->setObjectName(QStringLiteral("framMSG"));
    m_statistics->setFrameShape(QFrame::Box);
    m_statistics->setLineWidth(2);
    m_statistics->setAutoFillBackground(true);
    auto* statLayout = new QVBoxLayout(m_statistics);
    m_statisticsTitle = plainLabel(QStringLiteral("lblMSGTitle"), QString(), m_statistics);
    QFont titleFont = m_statisticsTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.2);
    m_statisticsTitle->setFont(titleFont);
    statLayout->addWidget(m_statisticsTitle);
    m_statisticsText = plainLabel(QStringLiteral("lblMSG"), QString(), m_statistics);
    QFont large = m_statisticsText->font();
    large.setPointSizeF(large.pointSizeF() * 1.3);
    m_statisticsText->setFont(large);
    statLayout->addWidget(m_statisticsText);
    auto* close = new QPushButton(QStringLiteral("Close"), m_statistics);
    close->setObjectName(QStringLiteral("cmdMSGClose"));
    // The button does not hide the frame itself; the frame is hidden by syncStatistics once
    // statisticsShown reports false.
    connect(close, &QPushButton::clicked, &m_monitor, &GatewayMonitor::closeStatistics);
    statLayout->addWidget(close, 0, Qt::AlignRight);
    m_statistics->hide();

    m_cellView = new CellView(m_monitor.cells(), this);
    m_cellView->hide();
    // m_bar is created below this connect; the lambda reads it only when the signal comes later.
    connect(&m_monitor.cells(), &CellInfo::openChanged, this, [this](bool open) {
        if (open) {
            // The map needs its whole size: a smaller window grows to hold it.
            resize(std::max(width(), m_cellView->width() + 20),
                   std::max(height(), m_cellView->height() + 20));
            centre(m_cellView);
            m_cellView->raise();
            // The bar is raised after the cell view so a running progress stays on top of the map.
            centre(m_bar);
            m_bar->raise();
        }
    });
    // The fixed size lets centre place the bar from a known width: in a 900-wide window x is
    // (900-320)/2 = 290.
    m_bar = new ProgressBarView(m_monitor.bar(), this);
    m_bar->setObjectName(QStringLiteral("ucCoolProgressBar"));
    m_bar->setFixedSize(320, 24);
    connect(&m_monitor.bar(), &QueueProgressClock::changed, this, [this] {
        if (m_monitor.bar().Visible()) {
            centre(m_bar);
            m_bar->raise();
        }
    });
    m_dialer = new DtmfPanel(m_monitor.dialer(), this);
    m_dialer->hide();
}

// One menu serves both ports: showPortMenu records the port through openMenu and fills in the
// enable and reset texts, left empty here, each time it opens.
void SimStatusWindow::buildMenu() {
    m_menu = new QMenu(QStringLiteral("PORT"), this);
    m_menu->setObjectName(QStringLiteral("mnuPort"));
    PortActions& actions = m_monitor.actions();
    QAction* enable = m_menu->addAction(QString());
    enable->setObjectName(QStringLiteral("mnuPortEnable"));
    // cell uses array at, so a port outside 1 and 2 throws instead of giving null. When
    // toggleMenuPort accepts, the box is flipped without sending, as after a click.
    connect(enable, &QAction::triggered, this, [this, &actions] {
        PortCell* c = cell(actions.menu().port);
        if (c && actions.toggleMenuPort(c->enableBox()))
            c->setEnableBox(!c->enableBox());
    });
    QAction* refresh = m_menu->addAction(QStringLiteral("Refresh Port"));
    refresh->setObjectName(QStringLiteral("mnuPortRefresh"));
    connect(refresh, &QAction::triggered, &actions, &PortActions::refreshPort);
    QAction* dialer = m_menu->addAction(QStringLiteral("DTMF Dialer"));
    dialer->setObjectName(QStringLiteral("mnuPortDTMF"));
    connect(dialer, &QAction::triggered, this, [this, &actions] {
        // The dialer is switched to the menu's port, as decimal text, before it is shown.
        m_monitor.dialer().SelectPort(QString::number(actions.menu().port));
        showDialer();
    });
    QAction* cells = m_menu->addAction(QStringLiteral("Get cell information"));
    cells->setObjectName(QStringLiteral("mnuPortCells"));
    connect(cells, &QAction::triggered, this,
            [this, &actions] { m_monitor.cells().open(actions.portKey(actions.menu().port)); });
    QAction* reset = m_menu->addAction(QString());
    reset->setObjectName(QStringLiteral("mnuPortReset"));
    connect(reset, &QAction::triggered, &actions, &PortActions::resetPorts);
    m_menu->addSeparator();
    QMenu* resetStats = m_menu->addMenu(QStringLiteral("Reset statistics"));
    resetStats->setObjectName(QStringLiteral("mnuResetStatistics"));
    QMenu* readStats = m_menu->addMenu(QStringLiteral("Read statistics"));
    readStats->setObjectName(QStringLiteral("mnuReadStatistics"));
    // Each SIM action captures its own number by value, so SIM 1 to 4 each call with their own
    // number.
    for (int sim = 1; sim <= 4; ++sim) {
        QAction* r = resetStats->addAction(QStringLiteral("SIM %1").arg(sim));
        r->setObjectName(QStringLiteral("mnuResetStatistics_%1").arg(sim));
        connect(r, &QAction::triggered, &actions, [&actions, sim] { actions.resetStatistics(sim); });
        QAction* s = readStats->addAction(QStringLiteral("SIM %1").arg(sim));
        s->setObjectName(QStringLiteral("mnuReadStatistics_%1").arg(sim));
        connect(s, &QAction::triggered, &actions, [&actions, sim] { actions.readStatistics(sim); });
    }
}

// All entries, including the two submenus, are enabled only while the queue is idle; cell info
// also needs cellInfoEnabled from openMenu. popup returns at once, and the chosen action runs
// later.
void SimStatusWindow::showPortMenu(int port, const QPoint& globalPos) {
    PortActions& actions = m_monitor.actions();
    const PortActions::Menu menu =
        actions.openMenu(port, cell(port)->enableBox(), m_monitor.status().port(port).bcchText);
    const bool sending = !m_monitor.isQueueBusy();
    for (QAction* action : m_menu->actions()) {
        if (action->isSeparator())
            continue;
        action->setEnabled(sending);
    }
    // addAction parents the actions to the menu, so findChild finds them by the object names set
    // in buildMenu.
    auto* enable = m_menu->findChild<QAction*>(QStringLiteral("mnuPortEnable"));
    enable->setText(menu.enableText);
    m_menu->findChild<QAction*>(QStringLiteral("mnuPortCells"))->setEnabled(sending && menu.cellInfoEnabled);
    m_menu->findChild<QAction*>(QStringLiteral("mnuPortReset"))->setText(menu.resetText);
    m_menu->popup(globalPos);
}

void SimStatusWindow::open() {
    m_monitor.open();
    show();
    raise();
}

// Bits are ORed in, so a change at 0 ms and one at 20 ms are both drawn by the same tick at about
// 33 ms.
void SimStatusWindow::markDirty(unsigned parts) {
    m_dirty |= parts;
    if (!m_repaint->isActive())
        m_repaint->start();
}

void SimStatusWindow::flush() {
    // The timer is stopped so that a flush called directly is not followed by a second, empty
    // tick.
    m_repaint->stop();
    // The bits are cleared before drawing, so anything marked while drawing waits for the next
    // round instead of being lost.
    const unsigned dirty = std::exchange(m_dirty, 0u);
    if (dirty & Port1)
        drawPort(1);
    if (dirty & Port2)
        drawPort(2);
    if (dirty & BChannels)
        drawBChannels();
    if (dirty & System)
        drawSystem();
    if (dirty & Header)
        drawHeader();
}

void SimStatusWindow::drawPort(int port) {
    // Counts every cell redraw, whether it comes from a tick or from a direct flush.
    ++m_portRedraws;
    const PortStatus& s = m_monitor.status().port(port);
    cell(port)->show(s, m_monitor.animation(port).text(), m_monitor.colors().shade(s.shade));
}

void SimStatusWindow::drawBChannels() {
    for (int n = 1; n <= 2; ++n) {
        const BChannelStatus& b = m_monitor.status().bChannel(n);
        QWidget* row = m_bchRows[std::size_t(n - 1)];
        QPalette pal = row->palette();
        pal.setColor(QPalette::Window, fromValue(b.shade));
        row->setPalette(pal);
        QCheckBox* box = m_bchBoxes[std::size_t(n - 1)];
        // The box is compared with the last model value drawn, kept in the "shown" property, not
        // with its own checked state. It is overwritten only on the first draw or when the model's
        // flag changes, so redraws for shade or cause leave an operator's click alone.
        if (box->property("shown").isNull() || box->property("shown").toBool() != b.enabled) {
            box->setProperty("shown", b.enabled);
            const QSignalBlocker block(box);
            box->setChecked(b.enabled);
        }
        // Index 1 is the cause label; the number label keeps the text set in build.
        m_bchLabels[std::size_t(n - 1)][1]->setText(b.cause);
    }
}

void SimStatusWindow::drawSystem() {
    const SystemStatus& s = m_monitor.status().system();
    // Index order is COM, LAN, ISDN, as stored in build.
    m_systemLamps[0]->setState(s.comLed);
    m_systemLamps[1]->setState(s.lanLed);
    m_systemLamps[2]->setState(s.isdnLed);
    m_linkRows[0]->setVisible(s.comRowShown);
    m_linkRows[1]->setVisible(s.lanRowShown);
}

void SimStatusWindow::drawHeader() {
    const SystemStatus& s = m_monitor.status().system();
    m_slaveVersion->setText(s.slaveVersion);
    m_allocation->setText(s.allocationText);
    // The clock, date and ESN come from the monitor's time panel, not from the system status.
    const GatewayMonitor::TimePanel& t = m_monitor.timePanel();
    m_hour->setText(t.hour);
    m_minute->setText(t.minute);
    m_second->setText(t.second);
    m_date->setText(t.date);
    m_esn->setText(t.esn);
    m_total->setText(m_monitor.talkTime().text());
}

void SimStatusWindow::syncStatistics() {
    m_statisticsTitle->setText(m_monitor.statisticsTitle());
    m_statisticsText->setText(m_monitor.statisticsText());
    // The texts are updated even while hidden; adjustSize comes before centre so the box is
    // centred at its new size.
    if (m_monitor.statisticsShown()) {
        m_statistics->adjustSize();
        centre(m_statistics);
        m_statistics->raise();
        m_statistics->show();
    } else {
        m_statistics->hide();
    }
}

// While busy, Refresh, both cells' sending and both B-channel boxes are disabled; the port menu
// checks the busy state itself when it opens.
void SimStatusWindow::syncBusy(bool busy) {
    m_refresh->setEnabled(!busy);
    for (PortCell* c : m_cells)
        c->setSendingAllowed(!busy);
    for (QCheckBox* box : m_bchBoxes)
        box->setEnabled(!busy);
}

void SimStatusWindow::showDialer() {
    // The dialer model is told to show first, then the panel is sized and centred like the
    // statistics box.
    m_monitor.dialer().show();
    m_dialer->adjustSize();
    centre(m_dialer);
    m_dialer->raise();
    m_dialer->show();
}

void SimStatusWindow::showLegend() {
    // A new dialog is made each time and deleted when closed; open shows it window-modal and
    // returns at once.
    auto* dialog =
        new ColorLegendDialog(m_monitor.colors(), m_chooser, m_prompter, m_monitor.settingsPath(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

void SimStatusWindow::showAlarmHistory() {
    // The QPointer turns null once the dialog deletes itself on close, so a new one is made next
    // time; an open one is reused and refilled.
    if (!m_alarmHistory) {
        m_alarmHistory = new AlarmHistoryDialog(m_monitor.alarms(), m_prompter, this);
        m_alarmHistory->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_alarmHistory->refill();
    m_alarmHistory->show();
    m_alarmHistory->raise();
}

void SimStatusWindow::showAlarmRules() {
    auto* dialog = new AlarmRulesDialog(m_monitor.alarms().rules(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        QString problem;
        const AlarmRules rules = dialog->rules(&problem);
        // When the rules cannot be read, a warning is shown and nothing is saved.
        if (!problem.isEmpty()) {
            m_prompter.ask({QStringLiteral("Alarm rules"), problem, Prompt::Icon::Warning});
            return;
        }
        m_monitor.saveAlarmRules(rules);
    });
    dialog->open();
}

void SimStatusWindow::drawAlarmMarks() {
    for (int port = 1; port <= 2; ++port) {
        QStringList texts;
        // Alarms for ports other than this one are skipped, and no matching alarm clears the mark
        // and its tip.
        for (const AlarmMonitor::Alarm& a : m_monitor.alarms().openAlarms())
            if (a.port == port)
                texts << a.text;
        cell(port)->setAlarmed(!texts.isEmpty(), texts.join(QLatin1Char('\n')));
    }
}

void SimStatusWindow::centre(QWidget* floating) {
    // Integer division centres in the window's own coordinates: a 320×24 bar in a 900×860 window
    // goes to (290, 418).
    floating->move((width() - floating->width()) / 2, (height() - floating->height()) / 2);
}

void SimStatusWindow::closeEvent(QCloseEvent* event) {
    // The close box only hides; the cell view and the dialer go with it.
    m_monitor.closed();
    m_dialer->hide();
    hide();
    event->ignore();
}
