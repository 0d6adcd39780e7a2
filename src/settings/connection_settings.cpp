/*
 * Reads and writes section "IPConfig" of the settings file. Each function opens its own
 * SettingsFile for just that call; what it sets is committed when the object goes out of scope at
 * the end of the call. The reconnect delay is held within 0 and kMaxReconnectSeconds both on
 * reading and on writing.
 */
#include "connection_settings.h"

#include "settings/settings_file.h"

#include <algorithm>

namespace connectionsettings {

namespace {
const QString kIpConfig = QStringLiteral("IPConfig");
const QString kReconnect = QStringLiteral("Reconnect");

int reconnectWithinRange(int seconds) {
    return std::clamp(seconds, 0, kMaxReconnectSeconds);
}
} // namespace

Saved load(const QString& settingsFile) {
    const SettingsFile settings(settingsFile);
    Saved saved;
    saved.lastCon = settings.get(kIpConfig, QStringLiteral("LastCon"));
    saved.comPort = settings.get(kIpConfig, QStringLiteral("ComPort"));
    saved.netPort = settings.get(kIpConfig, QStringLiteral("NetPort"));
    // A text that is not a number reads as 0, which means off; a negative value also becomes 0,
    // and "7200" becomes 3600.
    saved.reconnectSeconds = reconnectWithinRange(settings.get(kIpConfig, kReconnect).trimmed().toInt());
    return saved;
}

void markChoiceMade(const QString& settingsFile) {
    SettingsFile(settingsFile).set(kIpConfig, QStringLiteral("RecMode"), QStringLiteral("0"));
}

void remember(const QString& settingsFile, bool tcp, const QString& port) {
    SettingsFile settings(settingsFile);
    settings.set(kIpConfig, QStringLiteral("LastCon"), tcp ? QStringLiteral("1") : QStringLiteral("0"));
    // Only the port of the chosen kind is written; the other kind keeps the value it had.
    settings.set(kIpConfig, tcp ? QStringLiteral("NetPort") : QStringLiteral("ComPort"), port);
}

void rememberReconnect(const QString& settingsFile, int seconds) {
    SettingsFile(settingsFile).set(kIpConfig, kReconnect, QString::number(reconnectWithinRange(seconds)));
}

} // namespace connectionsettings
