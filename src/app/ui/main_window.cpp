/*
 * Assembles the console's main window around a Console and wires it to the console's models. The
 * constructor runs buildWindow, which makes the toolbar, header, offline banner, a stack of
 * scrolled page frames with their views, the floating loading bar and the status bar. It then runs
 * initialise, which performs start-up steps one by one and connects Console signals. Toolbar keys
 * reach onToolbarClick, which informs the navigator and switches pages. Closing asks first; only a
 * Yes releases the console and emits exitConfirmed.
 */
#include "main_window.h"

#include "app/console.h"
#include "app/ui/connection_dialog.h"
#include "app/ui/header_strip.h"
#include "app/ui/main_pages.h"
#include "app/ui/offline_gate.h"
#include "app/ui/status_bar_view.h"
#include "app/ui/tool_bar.h"
#include "app/version.h"
#include "cdr/ui/call_statistics_view.h"
#include "cdr/ui/calls_page_view.h"
#include "config/ui/allocation_page.h"
#include "config/ui/dela_page.h"
#include "config/ui/isdn_page.h"
#include "config/ui/main_page_editors.h"
#include "diag/ui/debug_page.h"
#include "diag/ui/journal_window.h"
#include "monitor/ui/sim_status_window.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"
#include "settings/history_list.h"
#include "widgets/color_dialog_chooser.h"
#include "widgets/file_dialogs.h"
#include "widgets/progress_bar_view.h"
#include "widgets/window_fit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>

MainWindow::MainWindow(Console& console, QWidget* parent)
    : QMainWindow(parent), m_console(console), m_prompter(console.prompter()) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Halyard System  ver. ") + QLatin1String(apptexts::kVersion) +
                   (console.isReadOnly() ? QStringLiteral("  (read-only)") : QString()));
    buildWindow();
    initialise();
}

MainWindow::~MainWindow() = default;

void MainWindow::installConfigPages() {
    // Relies on main_pages giving frames 1, 3 and 5 an empty layout; page() would return null for
    // an index outside 0 to kPageCount - 1.
    const auto install = [this](int index, QWidget* view) { page(index)->layout()->addWidget(view); };
    install(1, new IsdnPage(m_console.isdn(), m_console.clock()));
    install(3, new AllocationPage(m_console.allocation(), m_prompter));
    install(5, new DelaPage(m_console.dela()));
}

void MainWindow::buildWindow() {
    m_toolBar = new ToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    connect(m_toolBar, &ToolBar::BtnClick, this, &MainWindow::onToolbarClick);
    addJournalButton();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    m_header = new HeaderStrip(central);
    connect(m_header, &HeaderStrip::aboutRequested, this, &MainWindow::showAbout);
    layout->addWidget(m_header);
    m_offlineBanner = new OfflineBanner(central);
    layout->addWidget(m_offlineBanner);
    m_pages = new QStackedWidget(central);
    m_pages->setObjectName(QStringLiteral("stkPages"));
    // Each page scrolls inside its place when its contents need more room than the
    // window has, so showing a larger panel never makes the window grow.
    for (int i = 0; i < kPageCount; ++i) {
        auto* scroll = new QScrollArea(m_pages);
        scroll->setObjectName(QStringLiteral("scrMenu_%1").arg(i));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // m_frames[i] is the page frame inside scroll area i; page(i) hands it out, while the
        // stack holds the scroll area.
        m_frames[i] = mainpages::buildPage(i, scroll);
        scroll->setWidget(m_frames[i]);
        m_pages->addWidget(scroll);
    }
    new MainPageEditors(page(0),
                        {m_console.model(), m_console.groupsTree(), m_console.requests(),
                         m_console.portEditor(), m_console.simEditor()},
                        this);
    m_console.groupsTree().BuildGroupsTree(false);
    m_debugPage = new DebugPage(page(4), m_console.diagnostics(), m_console.paths(), this);
    installConfigPages();
    // Added after the six scroll areas, so it sits at stack index kPageCount. showPage shows it
    // for an out-of-range index, and currentPage then reports -1.
    m_noPage = new QWidget(m_pages);
    m_pages->addWidget(m_noPage);
    layout->addWidget(m_pages, 1);
    m_callsPage = new CallsPageView(page(2),
                                    {m_console.callsReport(), m_console.cdrDownload(), m_console.callsList(),
                                     m_console.cdrBar(), m_console.cdrSettings()},
                                    this);
    // The call statistics: a second tab beside the calls list and its boxes.
    CallStatisticsView::install(page(2)->findChild<QWidget*>(QStringLiteral("framCallsTab")),
                                {m_console.cdrStore(), m_console.cdrSettings(), m_prompter});
    setCentralWidget(central);

    // The loading bar floats over the pages and stays enabled while they are disabled.
    m_prgLoading = new ProgressBarView(m_console.loadingBar(), this);
    m_prgLoading->setObjectName(QStringLiteral("prgLoading"));
    m_prgLoading->setFixedSize(360, 26);

    Console* console = &m_console;
    m_statusBar = new StatusBarView(
        m_console.progress(), [console] { return console->objSpool().isConnected(); }, this);
    setStatusBar(m_statusBar);
    resize(1024, 720);
    // Never past the screen's free area: a page's contents scroll instead.
    windowfit::keepOnScreen(this);
    // Runs after all pages are built, because the offline gate looks up its buttons by name across
    // the whole window.
    buildOfflineState();
    watchStatusText();

    // The monitor window is loaded hidden and shown by the toolbar's monitor key.
    m_colorChooser = std::make_unique<ColorDialogChooser>(this);
    m_simStatus =
        new SimStatusWindow(m_console.monitor(), m_console.timers(), *m_colorChooser, m_prompter, this);
}

void MainWindow::addJournalButton() {
    // The write journal opens in a window of its own, made when first asked for; its button stands before
    // Exit.
    auto* button = new QToolButton(m_toolBar);
    button->setObjectName(QStringLiteral("ucToolBar_journal"));
    button->setText(QStringLiteral("Journal"));
    button->setToolTip(QStringLiteral("Every line written to a gateway, and its outcome (Ctrl+J)"));
    button->setMinimumWidth(84);
    button->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // Finds the action holding the Exit button. If none matches, before stays null and the Journal
    // button is appended at the end.
    QAction* before = nullptr;
    for (QAction* action : m_toolBar->actions())
        if (m_toolBar->widgetForAction(action) == m_toolBar->button(QStringLiteral("exit")))
            before = action;
    m_toolBar->insertWidget(before, button);
    connect(button, &QToolButton::clicked, this, [this] {
        // Made on the first click and reused afterwards; the window owns it.
        if (!m_journalWindow)
            m_journalWindow = new JournalWindow(m_console.diagnostics().journalTable(), m_prompter, this);
        m_journalWindow->open();
    });
}

void MainWindow::watchStatusText() {
    // A single-shot timer, restarted each time the "connect" status panel's text changes. When it
    // fires, the connection state is shown again.
    m_statusExpiry = m_console.timers().createTimer();
    m_statusExpiry->setSingleShot(true);
    m_statusExpiry->setInterval(kStatusTextMs);
    connect(m_statusExpiry.get(), &Timer::timeout, this, &MainWindow::expireStatusText);
    connect(&m_console.progress(), &StatusProgress::panelTextChanged, this, [this](const QString& panel) {
        if (panel == QLatin1String("connect"))
            m_statusExpiry->start();
    });
}

void MainWindow::expireStatusText() {
    // Stopped first, because showPage also calls this directly while a countdown may be pending.
    m_statusExpiry->stop();
    StatusProgress& progress = m_console.progress();
    for (int timer = 0; timer < StatusProgress::kTimerCount; ++timer)
        if (progress.isTimerRunning(timer) || progress.isTimerHeld(timer))
            return; // an operation still speaks there
    // Nothing is overwritten while a write is running or the loading bar is shown.
    if (m_console.writes().isRunning() || m_console.loadingBar().Visible())
        return;
    // The trailing spaces are part of the text, and the comparison below includes them.
    const QString state = m_console.connection().isSessionUp() ? QStringLiteral("Connected        ")
                                                               : QStringLiteral("Disconnected");
    if (progress.panelText(QStringLiteral("connect")) != state)
        progress.setPanelText(state);
    // Stopped again, so that any restart the panel handler above makes while the text is being set
    // is undone.
    m_statusExpiry->stop();
}

void MainWindow::buildOfflineState() {
    m_offlineGate = new OfflineGate(this);
    // The buttons of the pages that read from or write to the gateway. The debug
    // page's own tools work on the log and say themselves when the link is down.
    for (const char* name : {"cmdWritePort", "cmdWriteSIM", "cmdModRefresh", "cmdSimRefresh",
                             "cmdIsdnRefresh", "CmdWriteISDN", "cmdSetTime", "cmdCDRDownload",
                             "cmdTSLRefresh", "cmdTSLWrite_PRT", "cmdDELA_GetData", "cmdWriteDela"})
        m_offlineGate->watch(findChild<QWidget*>(QLatin1String(name)));
    // The starting state; afterwards sessionChanged, connected in connectConsole, keeps the gate
    // and the banner in step.
    const bool up = m_console.connection().isSessionUp();
    m_offlineGate->setOnline(up);
    m_offlineBanner->setOnline(up);
}

void MainWindow::initialise() {
    // Every step runs on its own; a failing one leaves its controls as designed.
    const std::function<void()> steps[] = {
        [this] { m_console.paths().ensureDataDir(); },
        // File dialogs start in the data folder until the operator has used another.
        [this] { filedialogs::setMemory(m_console.paths().settingsFile(), m_console.paths().dataDir()); },
        [this] { showCdrSettings(); },
        [this] {
            m_console.objSpool().dispatcher().setReceiving(false);
            m_console.fillPortKeys();
        },
        [this] { showPage(0); },
        [this] { m_header->raise(); },
        [this] {
            if (!m_console.isReadOnly())
                return;
            m_offlineBanner->setNotice(QStringLiteral(
                "Read-only: another console works with this data folder; this one changes no file there"));
            // A replay stands in for a gateway: its identity would open that gateway's files.
            auto* replay = findChild<QPushButton*>(QStringLiteral("cmdDBGReplay"));
            // Replay is switched off only in a read-only console; writable consoles leave it as
            // built.
            replay->setEnabled(false);
            replay->setToolTip(QStringLiteral("Not in a read-only console"));
        },
    };
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception&) {
        }
    }
    connectConsole();
}

void MainWindow::connectConsole() {
    ConnectionControl& connection = m_console.connection();
    connect(&connection, &ConnectionControl::toolbarCaptionChanged, m_toolBar, &ToolBar::setButtonCaption);
    connect(&connection, &ConnectionControl::toolbarEnableChanged, m_toolBar, &ToolBar::setButtonEnable);
    // A page request from the connection is handled exactly like a toolbar press of that key.
    connect(&connection, &ConnectionControl::openPageRequested, this, &MainWindow::onToolbarClick);
    connect(&connection, &ConnectionControl::esnChanged, m_header->lblESN, &QLabel::setText);
    connect(&connection, &ConnectionControl::sessionChanged, this, [this](bool up) {
        m_offlineGate->setOnline(up);
        m_offlineBanner->setOnline(up);
    });
    connect(&connection, &ConnectionControl::linkLost, m_offlineBanner, &OfflineBanner::setNotice);
    connect(&m_console, &Console::operationsInterrupted, m_offlineBanner, &OfflineBanner::setOperations);
    connect(&connection, &ConnectionControl::cdrDatabaseChanged, this,
            [this] { m_console.callsReport().databaseChanged(currentPage() == 2); });
    connect(&m_console.requests(), &RequestQueue::formEnableRequested, this, &MainWindow::FormEnableProgress);
    connect(&m_console.clock(), &GatewayClock::displayChanged, this, &MainWindow::showClock);
    // Each run makes a fresh dialog from the saved state and deletes it when closed. finished
    // fires on both OK and Cancel, handing over whatever choice the dialog holds. open() returns
    // at once, without a nested event loop.
    connection.setDialogRunner([this](std::function<void(const ConnectionChoice&)> done) {
        auto* dialog = new ConnectionDialog(ConnectionDialogState::load(m_console.paths()), m_prompter, this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        connect(dialog, &QDialog::finished, this, [dialog, done](int) { done(dialog->choice()); });
        dialog->open();
    });
}

void MainWindow::loadDebugFilterHistory() {
    auto* filter = findChild<QComboBox*>(QStringLiteral("txtDBGFilter"));
    // The combo's current text is passed in and comes back as inputText. It is set again after
    // clear(), so the operator's typing survives the refill.
    const auto history = historylist::Load(m_console.paths().historyFile(), QStringLiteral("DBGFilter"),
                                           filter->currentText());
    const QString text = history.inputText;
    filter->clear();
    for (const QString& entry : history.items)
        if (!entry.isEmpty())
            filter->addItem(entry);
    filter->setEditText(text);
}

void MainWindow::showClock() {
    const GatewayClock::Display& shown = m_console.clock().display();
    m_header->lblHoure->setText(shown.hour);
    m_header->lblMinute->setText(shown.minute);
    m_header->lblSecond->setText(shown.second);
    m_header->lblDate->setText(shown.date);
}

void MainWindow::showCdrSettings() {
    m_console.loadCdrSettings();
    const CdrSettings& cdr = m_console.cdrSettings();
    findChild<QLineEdit*>(QStringLiteral("txtCDRDownLimit"))->setText(cdr.DownLimit);
    findChild<QLineEdit*>(QStringLiteral("txtCDRRecordLimit"))->setText(cdr.Max);
    findChild<QLineEdit*>(QStringLiteral("txtCDRPath"))->setText(cdr.Path);
    findChild<QLineEdit*>(QStringLiteral("txtCDRStore"))->setText(cdr.Store);
    auto* header = findChild<QCheckBox*>(QStringLiteral("chkCDRIncludeHeader"));
    // A non-zero leading number ticks the box. For example, Format "1" checks the CSV button and
    // enables the header box. A Format with no matching button, e.g. 7, checks nothing and
    // disables the header box.
    header->setChecked(leadingNumber(cdr.Header) != 0);
    const auto format = leadingNumber(cdr.Format);
    if (auto* option = findChild<QRadioButton*>(QStringLiteral("optCDRFormat_%1").arg(format)))
        option->setChecked(true);
    header->setEnabled(format == 1);
}

void MainWindow::showPage(int index) {
    // Leaving the current page ends any status-text countdown at once. The timer is tested because
    // expireStatusText uses it.
    if (m_pages->currentIndex() != index && m_statusExpiry)
        expireStatusText();
    m_pages->setCurrentWidget(index >= 0 && index < kPageCount ? m_pages->widget(index) : m_noPage);
}

int MainWindow::currentPage() const {
    const int index = m_pages->currentIndex();
    return index >= 0 && index < kPageCount ? index : -1;
}

QFrame* MainWindow::page(int index) const {
    return index >= 0 && index < kPageCount ? m_frames[index] : nullptr;
}

void MainWindow::FormEnableProgress(bool enable) {
    if (!enable) {
        const QRect area = centralWidget()->geometry();
        // The bar and the central widget share the window as their coordinate frame, so this
        // centres the bar over the pages.
        m_prgLoading->move(area.center() - QPoint(m_prgLoading->width() / 2, m_prgLoading->height() / 2));
    }
    m_console.loadingBar().setVisible(!enable);
    if (!enable)
        m_prgLoading->raise();
    // Disables the pages and the toolbar while work runs; the floating loading bar stays usable.
    centralWidget()->setEnabled(enable);
    m_toolBar->setEnabled(enable);
}

void MainWindow::onToolbarClick(const QString& sKey) {
    // Keys are compared in lower case, so "Exit" and "exit" act alike. The navigator hears every
    // key, exit and connect included, before anything else.
    const QString key = sKey.toLower();
    m_console.navigator().pressed(key);
    if (key == QLatin1String("exit")) {
        close();
        return;
    }
    if (key == QLatin1String("connect")) {
        m_console.connection().ConnectToggle(QString(), true);
        return;
    }
    if (key == QLatin1String("dbg"))
        loadDebugFilterHistory();
    if (key == QLatin1String("sim"))
        m_simStatus->open();
    // Keys with no page give a negative index and leave the current page showing.
    const int pageIndex = PageNavigator::pageForKey(key);
    if (pageIndex >= 0)
        showPage(pageIndex);
    // The main page shows the selected node as a click on it would: read
    // when unread, otherwise its view refilled from memory.
    if (key == QLatin1String("main"))
        m_console.groupsTree().click();
    if (key == QLatin1String("call"))
        m_console.callsReport().pageShown();
}

void MainWindow::showAbout() {
    m_prompter.ask(Prompt::info(QStringLiteral("About"), m_console.aboutText()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Once Yes has been answered, close() passes through here and the window closes.
    if (m_exitConfirmed) {
        event->accept();
        return;
    }
    // Every other close is refused and turned into the exit question.
    event->ignore();
    askExit();
}

void MainWindow::askExit() {
    // Guards against a second question while one is still open, e.g. after repeated close clicks;
    // it is cleared when the answer arrives.
    if (m_exitAsked)
        return;
    m_exitAsked = true;
    m_prompter.ask(Prompt::yesNo(QStringLiteral("Exit"),
                                 QStringLiteral("Do you really want to exit the software?"),
                                 Prompt::Icon::Warning),
                   [this](Prompt::Button answer) {
                       m_exitAsked = false;
                       if (answer != Prompt::Button::Yes)
                           return;
                       m_exitConfirmed = true;
                       // The console is released before the window closes and before main is told
                       // to quit.
                       m_console.release();
                       close();
                       // main connects this to QApplication::quit, which ends the event loop.
                       emit exitConfirmed();
                   });
}
