#pragma once

#include <QMainWindow>

class CallsPageView;
class Console;
class DebugPage;
class HeaderStrip;
class JournalWindow;
class OfflineBanner;
class OfflineGate;
class Prompter;
class QFrame;
class QLabel;
class ProgressBarView;
class ColorDialogChooser;
class SimStatusWindow;
class QStackedWidget;
class StatusBarView;
class Timer;
class ToolBar;

// The console's main window: toolbar, header strip, six pages in one stack,
// the loading bar and the status bar. It shows the Console and forwards clicks.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPageCount = 6;
    static constexpr int kStatusTextMs = 60000;

    // The window shows console, which must outlive it.
    explicit MainWindow(Console& console, QWidget* parent = nullptr);
    ~MainWindow() override;

    Console& console() { return m_console; }
    ToolBar* toolBar() const { return m_toolBar; }
    HeaderStrip* header() const { return m_header; }

    // Shows page i and hides the others; an index without a page hides them all.
    void showPage(int index);
    // The visible page, or -1 when none is.
    int currentPage() const;
    QFrame* page(int index) const;

    // false: a read runs; show the loading bar and disable the window. true: the opposite.
    void FormEnableProgress(bool enable);
    ProgressBarView* loadingBar() const { return m_prgLoading; }
    SimStatusWindow* monitorWindow() const { return m_simStatus; }
    DebugPage* debugPage() const { return m_debugPage; }
    // The write journal's window, once opened.
    JournalWindow* journalWindow() const { return m_journalWindow; }
    // The strip above the pages while no session is up, and the gate of the
    // buttons that talk to the gateway.
    OfflineBanner* offlineBanner() const { return m_offlineBanner; }
    OfflineGate* offlineGate() const { return m_offlineGate; }

    void onToolbarClick(const QString& sKey);
    void showAbout();

signals:
    // The operator confirmed the exit question; the program should end.
    void exitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void installConfigPages();
    void addJournalButton();
    void initialise();
    void connectConsole();
    void showCdrSettings();
    void showClock();
    void loadDebugFilterHistory();
    void askExit();
    void buildOfflineState();
    // An operation's closing words in the connection panel ("Write data complete
    // successful..") stand until another page is shown or kStatusTextMs pass; then
    // the panel shows the link's state again.
    void watchStatusText();
    void expireStatusText();

    Console& m_console;
    Prompter& m_prompter;
    ToolBar* m_toolBar = nullptr;
    CallsPageView* m_callsPage = nullptr;
    HeaderStrip* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_noPage = nullptr;
    QFrame* m_frames[kPageCount] = {};
    DebugPage* m_debugPage = nullptr;
    ProgressBarView* m_prgLoading = nullptr;
    StatusBarView* m_statusBar = nullptr;
    OfflineBanner* m_offlineBanner = nullptr;
    OfflineGate* m_offlineGate = nullptr;
    std::unique_ptr<Timer> m_statusExpiry;
    std::unique_ptr<ColorDialogChooser> m_colorChooser;
    SimStatusWindow* m_simStatus = nullptr;
    JournalWindow* m_journalWindow = nullptr;
    bool m_exitAsked = false;
    bool m_exitConfirmed = false;
};
