#include "connection_choice.h"

#include "app/history_list.h"
#include "app/settings_file.h"
#include "link/message_grammar.h"
#include "seams/app_paths.h"
#include "seams/prompter.h"

#include <QSerialPortInfo>
#include <memory>

namespace {
const QString kIpConfig = QStringLiteral("IPConfig");
constexpr int kComPorts = 12;
} // namespace

ConnectionDialogState ConnectionDialogState::load(const AppPaths& paths) {
    ConnectionDialogState state;
    const SettingsFile settings(paths.settingsFile());
    state.tcpSelected = leadingNumber(settings.get(kIpConfig, QStringLiteral("LastCon"))) != 0;
    for (int i = 1; i <= kComPorts; ++i)
        state.serialPorts << QStringLiteral("COM %1").arg(i);
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        if (!state.serialPorts.contains(info.systemLocation()))
            state.serialPorts << info.systemLocation();
    const QString lastSerial = settings.get(kIpConfig, QStringLiteral("ComPort"));
    if (!lastSerial.isEmpty()) {
        bool isNumber = false;
        const int number = lastSerial.toInt(&isNumber);
        const QString entry = isNumber ? QStringLiteral("COM %1").arg(number) : lastSerial;
        state.serialIndex = int(state.serialPorts.indexOf(entry));
        if (state.serialIndex < 0)
            state.serialText = lastSerial;
    }
    const QString lastPort = settings.get(kIpConfig, QStringLiteral("NetPort"));
    if (!lastPort.isEmpty())
        state.portText = lastPort;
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
        if (isNumber && number >= 1 && number <= kComPorts)
            return QString::number(number);
    }
    return text;
}

void validateNet(Prompter& prompter, const QString& host, const QString& port,
                 const std::function<void()>& onValid) {
    const bool hostOk = !host.trimmed().isEmpty();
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
    prompter.ask(Prompt::info(QStringLiteral("info"),
                              QStringLiteral("Wrong host address, please enter a valid host address!!")),
                 [askPort, portOk](Prompt::Button) {
                     if (!portOk)
                         askPort();
                 });
}

void rememberChoice(const AppPaths& paths, const ConnectionChoice& choice) {
    SettingsFile settings(paths.settingsFile());
    if (choice.g_Mode == QLatin1String("COM"))
        settings.set(kIpConfig, QStringLiteral("ComPort"), choice.g_com);
    else if (choice.g_Mode == QLatin1String("NET"))
        settings.set(kIpConfig, QStringLiteral("NetPort"), choice.g_port);
}

} // namespace connectiondialog
