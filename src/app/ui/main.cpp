#include "app/console.h"
#include "app/start_options.h"
#include "app/ui/main_window.h"
#include "app/ui/splash_window.h"
#include "seams/app_paths.h"
#include "seams/timer_source.h"
#include "widgets/message_box_prompter.h"

#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {

QStringList argumentsOf(int argc, char* argv[]) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

void print(std::FILE* to, const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), to);
}

} // namespace

int main(int argc, char* argv[]) {
    // --help and --version answer before the application object exists, so they work without a display.
    const StartOptions early = StartOptions::parse(argumentsOf(argc, argv), true);
    if (early.action == StartOptions::Action::ShowHelp) {
        print(stdout, StartOptions::helpText());
        return 0;
    }
    if (early.action == StartOptions::Action::ShowVersion) {
        print(stdout, StartOptions::versionText());
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halyard"));
    QApplication::setApplicationVersion(QString::fromLatin1(HALYARD_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    const StartOptions options = StartOptions::parse(QApplication::arguments());
    if (options.action == StartOptions::Action::Fail) {
        print(stderr, QStringLiteral("halyard: %1\nTry 'halyard --help'.\n").arg(options.error));
        return 2;
    }
    AppPaths paths = AppPaths::forInstalledProgram();
    if (!options.dataDir.isEmpty()) {
        bool made = false;
        paths = AppPaths::forDataDir(options.dataDir, &made);
        if (!made) {
            print(stderr, QStringLiteral("halyard: --data-dir: cannot make or write the folder %1\n")
                              .arg(paths.programDir()));
            return 2;
        }
    }

    RealTimerSource timers;
    MessageBoxPrompter prompter;
    Console console(paths, timers, prompter);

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
        if (options.exitWhenShown) {
            print(stdout, QStringLiteral("main window shown; data folder %1\n").arg(paths.programDir()));
            // exit(), not quit(): quit() would first close the window, which asks the exit question.
            QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
            return;
        }
        if (options.connect)
            console.connection().connectTo(*options.connect);
    });
    const int status = app.exec();
    window.reset();
    return status;
}
