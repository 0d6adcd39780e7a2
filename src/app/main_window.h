#pragma once

#include <QMainWindow>
#include <array>
#include <memory>

class AppPaths;
class Console;
class HeaderStrip;
class Prompter;
class QFrame;
class QLabel;
class QProgressBar;
class QStackedWidget;
class Timer;
class TimerSource;
class ToolBar;

// The console's main window: toolbar, header strip, six pages in one stack,
// the loading bar and the status bar. It shows the Console and forwards clicks.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int kPageCount = 6;

    MainWindow(const AppPaths& paths, TimerSource& timers, Prompter& prompter, QWidget* parent = nullptr);
    ~MainWindow() override;

    Console& console() { return *m_console; }
    ToolBar* toolBar() const { return m_toolBar; }
    HeaderStrip* header() const { return m_header; }

    // Shows page i and hides the others; an index without a page hides them all.
    void showPage(int index);
    // The visible page, or -1 when none is.
    int currentPage() const;
    QFrame* page(int index) const;

    // false: a read runs; show the loading bar and disable the window. true: the opposite.
    void FormEnableProgress(bool enable);
    QProgressBar* loadingBar() const { return m_prgLoading; }

    void onToolbarClick(const QString& sKey);
    void showAbout();

signals:
    // The operator confirmed the exit question; the program should end.
    void exitConfirmed();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildWindow();
    void initialise();
    void askExit();

    std::unique_ptr<Console> m_console;
    Prompter& m_prompter;
    ToolBar* m_toolBar = nullptr;
    HeaderStrip* m_header = nullptr;
    QStackedWidget* m_pages = nullptr;
    QWidget* m_noPage = nullptr;
    QProgressBar* m_prgLoading = nullptr;
    QLabel* m_connectPanel = nullptr;
    // tmrEnableCmd: element 2 is the gateway clock tick.
    std::array<std::unique_ptr<Timer>, 3> m_tmrEnableCmd;
    bool m_exitAsked = false;
    bool m_exitConfirmed = false;
};
