/*
 * Loads the saved connection choice into the dialog state, checks the network input, and saves the
 * choice again. load builds the serial list from twelve fixed "COM n" entries plus the system's
 * ports. It then preselects the last serial port, network port, reconnect delay and host history
 * from the settings and history files. serialPortFor turns a shown "COM n" entry back into the
 * bare number the settings store, the form load turns into "COM n" again. validateNet calls
 * onValid only when both host and port are usable; otherwise it shows one or two prompts.
 * rememberChoice writes the choice back.
 */
#include "connection_choice.h"

#include "link/message_grammar.h"
#include "seams/app_paths.h"
#include "seams/prompter.h"
#include "settings/connection_settings.h"
#include "settings/history_list.h"

#include <QSerialPortInfo>
#include <memory>

namespace {
constexpr int kComPorts = 12;
} // namespace

ConnectionDialogState ConnectionDialogState::load(const AppPaths& paths) {
    ConnectionDialogState state;
    const connectionsettings::Saved saved = connectionsettings::load(paths.settingsFile());
    // A non-zero leading number in lastCon means the network connection was chosen last time.
    state.tcpSelected = leadingNumber(saved.lastCon) != 0;
    for (int i = 1; i <= kComPorts; ++i)
        state.serialPorts << QStringLiteral("COM %1").arg(i);
    // System ports are listed by location, and an exact duplicate of an existing entry is skipped.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (!state.serialPorts.contains(info.systemLocation()))
            state.serialPorts << info.systemLocation();
    const QString& lastSerial = saved.comPort;
    if (!lastSerial.isEmpty()) {
        bool isNumber = false;
        const int number = lastSerial.toInt(&isNumber);
        // A stored "3" is shown as "COM 3", and a device path stays as it is. If the entry is not
        // in the list, the index stays -1 and the text keeps it for editing.
        const QString entry = isNumber ? QStringLiteral("COM %1").arg(number) : lastSerial;
        state.serialIndex = int(state.serialPorts.indexOf(entry));
        if (state.serialIndex < 0)
            state.serialText = lastSerial;
    }
    const QString& lastPort = saved.netPort;
    if (!lastPort.isEmpty())
        state.portText = lastPort;
    state.reconnectSeconds = saved.reconnectSeconds;
    const auto history = historylist::Load(paths.historyFile(), QStringLiteral("IPSave"), QString());
    state.hostHistory = history.items;
    state.hostText = history.inputText;
    return state;
}

namespace connectiondialog {

QString serialPortFor(const QString& entry) {
    const QString text = entry.trimmed();
    if (text.startsWith(QLatin1String("COM "))) {
        bool isNumber = false;
        const int number = text.mid(4).toInt(&isNumber);
        // "COM 7" becomes "7"; "COM 13" or "COM x" comes back trimmed but otherwise unchanged.
        if (isNumber && number >= 1 && number <= kComPorts)
            return QString::number(number);
    }
    return text;
}

void validateNet(Prompter& prompter, const QString& host, const QString& port,
                 const std::function<void()>& onValid) {
    const bool hostOk = !host.trimmed().isEmpty();
    // The port counts as valid only if its leading number is non-zero, so "0" fails.
    const bool portOk = leadingNumber(port) != 0;
    if (hostOk && portOk) {
        onValid();
        return;
    }
    const auto askPort = [&prompter] {
        prompter.ask(Prompt::info(QStringLiteral("info"),
                                  QStringLiteral("Wrong port number, please enter a valid port number!!")));
    };
    if (hostOk) {
        askPort();
        return;
    }
    // When the host is wrong, the port prompt is shown from this prompt's callback, so the two
    // prompts come one after the other rather than together.
    prompter.ask(Prompt::info(QStringLiteral("info"),
                              QStringLiteral("Wrong host address, please enter a valid host address!!")),
                 [askPort, portOk](Prompt::Button) {
                     if (!portOk)
                         askPort();
                 });
}

void rememberChoice(const AppPaths& paths, const ConnectionChoice& choice) {
    if (choice.g_Mode == QLatin1String("COM"))
        connectionsettings::remember(paths.settingsFile(), false, choice.g_com);
    else if (choice.g_Mode == QLatin1String("NET"))
        connectionsettings::remember(paths.settingsFile(), true, choice.g_port);
    else
        return;
    // The reconnect delay is saved only when one was chosen; the host history is written for both
    // serial and network choices.
    if (choice.reconnectSeconds)
        connectionsettings::rememberReconnect(paths.settingsFile(), *choice.reconnectSeconds);
    historylist::Remember(paths.historyFile(), QStringLiteral("IPSave"), choice.hostText);
}

} // namespace connectiondialog
