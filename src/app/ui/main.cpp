/*
 * Starts the console. It judges the command line and the --data-dir folder before a QApplication
 * exists, then creates the application and claims the data folder. Only when the claim answers
 * does it build the Console, show a splash and, a moment later, the main window. Objects made
 * inside those callbacks live in unique_ptrs declared in main, so they outlive the callbacks and
 * are reset after the event loop ends.
 */
#include "app/console.h"
#include "app/data_folder_claim.h"
#include "app/start_options.h"
#include "app/ui/main_window.h"
#include "app/ui/splash_window.h"
#include "seams/app_paths.h"
#include "seams/timer_source.h"
#include "widgets/message_box_prompter.h"

#include <QApplication>
#include <QFileInfo>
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

// Every refusal of the command line is decided here, before the application object needs a display.
int main(int argc, char* argv[]) {
    const StartOptions options =
        StartOptions::parse(startoptions::withoutToolkitOptions(argumentsOf(argc, argv)));
    switch (options.action) {
    case StartOptions::Action::ShowHelp:
        print(stdout, StartOptions::helpText());
        return 0;
    case StartOptions::Action::ShowVersion:
        print(stdout, StartOptions::versionText());
        return 0;
    case StartOptions::Action::Fail:
        // Exit status 2 marks a command-line error; help and version return 0.
        print(stderr, QStringLiteral("halyard: %1\nTry 'halyard --help'.\n").arg(options.error));
        return 2;
    case StartOptions::Action::Run:
        break;
    }
    // The folder is only checked when --data-dir was given; otherwise the installed program's
    // paths are used.
    if (!options.dataDir.isEmpty() && !AppPaths::canHoldData(options.dataDir)) {
        print(stderr, QStringLiteral("halyard: --data-dir: cannot make or write the folder %1\n")
                          .arg(QFileInfo(options.dataDir).absoluteFilePath()));
        return 2;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("halyard"));
    QApplication::setApplicationVersion(QString::fromLatin1(HALYARD_VERSION));
    // The splash is closed before the main window is shown, which would otherwise leave no visible
    // window and end the loop. Quitting is left to exitConfirmed and the explicit exit() calls.
    QApplication::setQuitOnLastWindowClosed(false);
    bool made = false; // checked above
    const AppPaths paths = options.dataDir.isEmpty() ? AppPaths::forInstalledProgram()
                                                     : AppPaths::forDataDir(options.dataDir, &made);

    RealTimerSource timers;
    MessageBoxPrompter prompter;
    std::unique_ptr<Console> console;
    std::unique_ptr<SplashWindow> splash;
    std::unique_ptr<MainWindow> window;
    // readOnly comes from the claim's outcome and is set on the console before any window exists.
    const auto start = [&](bool readOnly) {
        console = std::make_unique<Console>(paths, timers, prompter);
        console->setReadOnly(readOnly);
        splash = std::make_unique<SplashWindow>();
        splash->show();
        // The main window loads a moment after the splash is on screen.
        QTimer::singleShot(10, splash.get(), [&] {
            window = std::make_unique<MainWindow>(*console);
            // From here on, the prompter's message boxes are parented to the main window.
            prompter.setParent(window.get());
            QObject::connect(window.get(), &MainWindow::exitConfirmed, &app, &QApplication::quit);
            splash->close();
            window->show();
            if (options.exitWhenShown) {
                print(stdout, QStringLiteral("main window shown; data folder %1\n").arg(paths.programDir()));
                // exit(), not quit(): quit() would first close the window, which asks the exit question.
                QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
                return;
            }
            if (options.connect)
                console->connection().connectTo(*options.connect);
        });
    };
    // Before anything is written: one console writes a data folder, a second one asks.
    DataFolderClaim claim(paths.programDir());
    claim.claim(prompter, [&](DataFolderClaim::Outcome outcome) {
        if (outcome == DataFolderClaim::Outcome::Quit)
            QTimer::singleShot(0, &app, [] { QApplication::exit(0); });
        else
            start(outcome == DataFolderClaim::Outcome::ReadOnly);
    });
    const int status = app.exec();
    // The window goes first because it holds a reference to the console, which is destroyed last.
    window.reset();
    splash.reset();
    console.reset();
    return status;
}
