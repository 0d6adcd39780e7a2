#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AppPaths;
class Prompter;

// What the connection dialog returns: the mode ("COM", "NET" or "ERR" when
// cancelled), the serial port ("1".."12" for COM 1..12, or a device path), the
// host and port texts (trimmed), and the host box's text for its history.
struct ConnectionChoice {
    QString g_Mode = QStringLiteral("ERR");
    QString g_com;
    QString g_ip;
    QString g_port;
    QString hostText;
    // Reconnect after a lost link after this many seconds (0: never); set by the dialog only, so a
    // link named on the command line leaves the setting as it is.
    std::optional<int> reconnectSeconds;
};

// What the dialog shows when it opens, read from the settings files.
struct ConnectionDialogState {
    bool tcpSelected = false;
    QStringList serialPorts; // "COM 1".."COM 12", then the ports the system reports
    int serialIndex = 0;     // preselected entry, or -1 with serialText for a typed device
    QString serialText;
    QStringList hostHistory; // the IPSave history as loaded
    QString hostText;        // the most recent host when the box was blank
    QString portText = QStringLiteral("4001");
    int reconnectSeconds = 0; // 0: the console does not reconnect on its own

    static ConnectionDialogState load(const AppPaths& paths);
};

namespace connectiondialog {

// The serial port text for a list entry: "COM n" gives "n", anything else is a device path.
QString serialPortFor(const QString& entry);

// Checks the TCP entries on "OK". Shows the host message and then the port
// message (title "info") for whatever is wrong; calls onValid when both are fine.
void validateNet(Prompter& prompter, const QString& host, const QString& port,
                 const std::function<void()>& onValid);

// Stores the connection chosen (mode, serial device or TCP port, host history), so the dialog
// preselects it next time.
void rememberChoice(const AppPaths& paths, const ConnectionChoice& choice);

} // namespace connectiondialog
