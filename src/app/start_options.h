#pragma once

#include "app/connection_choice.h"

#include <QString>
#include <QStringList>
#include <optional>

// What the console's command line asks for. Qt's own options (-platform, -display ...) are taken out
// by QApplication before these are read.
struct StartOptions {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };

    Action action = Action::Run;
    QString error;                           // with Action::Fail: what was wrong, in one line
    std::optional<ConnectionChoice> connect; // --connect: open this link once the window is up
    QString dataDir;                         // --data-dir: where settings and data go
    bool exitWhenShown = false;              // --exit-when-shown: start, show the main window, quit

    // Reads the arguments (the program name first). Options it does not know are an error, unless
    // helpOnly is set: then only --help and --version are looked for, so that they work on a machine
    // without a display, before the application object exists.
    static StartOptions parse(const QStringList& arguments, bool helpOnly = false);
    static QString helpText();
    static QString versionText();
};

namespace startoptions {

// "HOST[:PORT]", "[v6-address]:PORT", a device path ("/dev/ttyUSB0") or "COM<n>" with n from 1 to 12,
// as the connection dialog would have returned them. Empty with *error set when the text names no link.
std::optional<ConnectionChoice> connectionFor(const QString& text, QString* error);

} // namespace startoptions
