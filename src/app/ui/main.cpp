#include "app/console.h"
#include "app/ui/main_window.h"
#include "app/ui/splash_window.h"
#include "seams/app_paths.h"
#include "seams/timer_source.h"
#include "widgets/message_box_prompter.h"

#include <QApplication>
#include <QTimer>
#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halyard"));
    QApplication::setQuitOnLastWindowClosed(false);

    RealTimerSource timers;
    MessageBoxPrompter prompter;
    Console console(AppPaths::forInstalledProgram(), timers, prompter);

    SplashWindow splash;
    splash.show();
    std::unique_ptr<MainWindow> window;
    // The main window loads a moment after the splash is on screen.
    QTimer::singleShot(10, &splash, [&] {
        window = std::make_unique<MainWindow>(console);
        prompter.setParent(window.get());
        QObject::connect(window.get(), &MainWindow::exitConfirmed, &app, &QApplication::quit);
        splash.close();
        window->show();
    });
    const int status = app.exec();
    window.reset();
    return status;
}
