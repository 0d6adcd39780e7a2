/*
 * Builds the main window around a Console it owns and passes the operator's actions to it. The
 * constructor makes the Console before any widget, then builds the widgets, then runs the start-up
 * steps, so every step can reach both. Toolbar clicks go to the navigator, which may remember the
 * key, and then switch the page stack; the header's About request shows the console's About text.
 * Closing takes two passes: the first close event is refused and the operator is asked, and only a
 * Yes releases the link and closes again, this time accepted.
 */
#include "main_window.h"

#include "app/console.h"
#include "app/header_strip.h"
#include "app/main_pages.h"
#include "app/tool_bar.h"
#include "app/version.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>
#include <QStatusBar>
#include <QVBoxLayout>
#include <exception>
#include <functional>

MainWindow::MainWindow(const AppPaths& paths, TimerSource& timers, Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), m_console(std::make_unique<Console>(paths, timers, prompter)),
      m_prompter(prompter) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Halyard System  ver. ") + QLatin1String(apptexts::kVersion));
    buildWindow();
    initialise();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWindow() {
    m_toolBar = new ToolBar(this);
    addToolBar(Qt::TopToolBarArea, m_toolBar);
    connect(m_toolBar, &ToolBar::BtnClick, this, &MainWindow::onToolbarClick);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(6, 6, 6, 6);
    m_header = new HeaderStrip(central);
    connect(m_header, &HeaderStrip::aboutRequested, this, &MainWindow::showAbout);
    layout->addWidget(m_header);
    m_pages = new QStackedWidget(central);
    m_pages->setObjectName(QStringLiteral("stkPages"));
    for (int i = 0; i < kPageCount; ++i)
        m_pages->addWidget(mainpages::buildPage(i, m_pages));
    // The blank widget after the six pages is what showPage selects for an index with no page, so
    // no stale page stays visible.
    m_noPage = new QWidget(m_pages);
    m_pages->addWidget(m_noPage);
    layout->addWidget(m_pages, 1);
    setCentralWidget(central);

    // The bar is a child of the central widget but is not in its layout; FormEnableProgress places
    // it by hand and raises it above the pages.
    m_prgLoading = new QProgressBar(central);
    m_prgLoading->setObjectName(QStringLiteral("prgLoading"));
    m_prgLoading->setRange(0, 100);
    m_prgLoading->setTextVisible(true);
    m_prgLoading->setAlignment(Qt::AlignCenter);
    m_prgLoading->setFixedSize(360, 26);
    m_prgLoading->hide();

    m_connectPanel = new QLabel(QStringLiteral("Disconnected"), this);
    m_connectPanel->setObjectName(QStringLiteral("ucProgress_connect"));
    statusBar()->setObjectName(QStringLiteral("ucProgress"));
    statusBar()->addWidget(m_connectPanel, 1);
    resize(1024, 720);
}

void MainWindow::initialise() {
    // Every step runs on its own; a failing one leaves its controls as designed.
    const std::function<void()> steps[] = {
        [this] {
            // The three timers are made stopped with a one-second interval; whatever uses them
            // later must start them.
            for (auto& timer : m_tmrEnableCmd) {
                timer = m_console->timers().createTimer();
                timer->setInterval(1000);
                timer->stop();
            }
        },
        [this] { m_console->paths().ensureDataDir(); },
        [this] {
            // The dispatcher is set not to receive before the port keys are filled for the read
            // sequence and the monitor.
            m_console->objSpool().dispatcher().setReceiving(false);
            m_console->fillPortKeys();
        },
        [this] { showPage(0); },
        [this] { m_header->raise(); },
    };
    // A step that throws is skipped and the next one still runs: if the data folder cannot be
    // made, the port keys, the first page and the header are still set up.
    for (const auto& step : steps) {
        try {
            step();
        } catch (const std::exception&) {
        }
    }
}

void MainWindow::showPage(int index) {
    // Index 6 or -1 selects the blank page, hiding all six.
    m_pages->setCurrentWidget(index >= 0 && index < kPageCount ? m_pages->widget(index) : m_noPage);
}

int MainWindow::currentPage() const {
    const int index = m_pages->currentIndex();
    // The blank page sits at index kPageCount, so it reports -1 like any other index outside 0..5.
    return index >= 0 && index < kPageCount ? index : -1;
}

QFrame* MainWindow::page(int index) const {
    // Null for any index outside 0..5, the blank page's included.
    return index >= 0 && index < kPageCount ? static_cast<QFrame*>(m_pages->widget(index)) : nullptr;
}

void MainWindow::FormEnableProgress(bool enable) {
    if (!enable) {
        const QRect area = centralWidget()->rect();
        // With a 1000x680 central area, QRect::center is (499, 339); less half of 360x26 gives the
        // bar's top-left at (319, 326).
        m_prgLoading->move(area.center() - QPoint(m_prgLoading->width() / 2, m_prgLoading->height() / 2));
        m_prgLoading->show();
        m_prgLoading->raise();
    } else {
        m_prgLoading->hide();
    }
    // Only the central widget and the toolbar are disabled; the status bar stays usable while the
    // bar shows.
    centralWidget()->setEnabled(enable);
    m_toolBar->setEnabled(enable);
}

void MainWindow::onToolbarClick(const QString& sKey) {
    // Lower-cased once, so "TSL" and "tsl" reach the navigator and the page lookup alike.
    const QString key = sKey.toLower();
    // Every key reaches the navigator first, "exit" and keys without a page included; the
    // navigator decides which to remember.
    m_console->navigator().pressed(key);
    if (key == QLatin1String("exit")) {
        close();
        return;
    }
    // Keys without a page give -1 and leave the current page showing.
    const int pageIndex = PageNavigator::pageForKey(key);
    if (pageIndex >= 0)
        showPage(pageIndex);
}

void MainWindow::showAbout() {
    m_prompter.ask(Prompt::info(QStringLiteral("About"), m_console->aboutText()));
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Reached by the close() inside the Yes answer, which sets m_exitConfirmed first.
    if (m_exitConfirmed) {
        event->accept();
        return;
    }
    // Any close not yet confirmed, from the title bar or the Exit key, is refused until the
    // operator answers.
    event->ignore();
    askExit();
}

void MainWindow::askExit() {
    // A second close while the question is open asks nothing more.
    if (m_exitAsked)
        return;
    m_exitAsked = true;
    m_prompter.ask(Prompt::yesNo(QStringLiteral("Exit"),
                                 QStringLiteral("Do you really want to exit the software?"),
                                 Prompt::Icon::Warning),
                   [this](Prompt::Button answer) {
                       // Cleared before the answer is checked, so after No the next close asks
                       // again.
                       m_exitAsked = false;
                       if (answer != Prompt::Button::Yes)
                           return;
                       m_exitConfirmed = true;
                       // The link is released before the window closes; exitConfirmed then tells
                       // the program to end.
                       m_console->release();
                       close();
                       emit exitConfirmed();
                   });
}
