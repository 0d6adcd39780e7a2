#pragma once

#include "app/connection_choice.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the console's command line asks for, judged before the application object (and a display) exists.
struct StartOptions {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    Action action = Action::Run;
    QString error;                           // with Action::Fail: what was wrong, in one line
    std::optional<ConnectionChoice> connect; // --connect: open this link once the window is up
    QString dataDir;                         // --data-dir: where settings and data go
    bool exitWhenShown = false;              // --exit-when-shown: start, show the main window, quit

    // Reads the arguments (the program name first) once Qt's own options are out
    // (startoptions::withoutToolkitOptions). Options it does not know are an error; --help and --version
    // answer whatever else is there.
    static StartOptions parse(const QStringList& arguments);
    static QString helpText();
    static QString versionText();
};

namespace startoptions {

// The arguments without Qt's own options (-platform offscreen, -style=fusion ...), as QApplication
// would leave them: the command line can then be judged before there is a display.
QStringList withoutToolkitOptions(const QStringList& arguments);

// "HOST[:PORT]", "[v6-address]:PORT", a device path ("/dev/ttyUSB0") or "COM<n>" with n from 1 to 12,
// as the connection dialog would have returned them. Empty with *error set when the text names no link.
std::optional<ConnectionChoice> connectionFor(const QString& text, QString* error);

} // namespace startoptions
