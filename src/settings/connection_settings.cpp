#include "connection_settings.h"

#include "settings/settings_file.h"

namespace connectionsettings {

namespace {
const QString kIpConfig = QStringLiteral("IPConfig");
} // namespace

Saved load(const QString& settingsFile) {
    const SettingsFile settings(settingsFile);
    Saved saved;
    saved.lastCon = settings.get(kIpConfig, QStringLiteral("LastCon"));
    saved.comPort = settings.get(kIpConfig, QStringLiteral("ComPort"));
    saved.netPort = settings.get(kIpConfig, QStringLiteral("NetPort"));
    return saved;
}

void markChoiceMade(const QString& settingsFile) {
    SettingsFile(settingsFile).set(kIpConfig, QStringLiteral("RecMode"), QStringLiteral("0"));
}

void remember(const QString& settingsFile, bool tcp, const QString& port) {
    SettingsFile settings(settingsFile);
    settings.set(kIpConfig, QStringLiteral("LastCon"), tcp ? QStringLiteral("1") : QStringLiteral("0"));
    settings.set(kIpConfig, tcp ? QStringLiteral("NetPort") : QStringLiteral("ComPort"), port);
}

} // namespace connectionsettings
