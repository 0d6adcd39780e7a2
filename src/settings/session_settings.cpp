/*
 * Reads the session recording limit from section "Session" and converts it from KiB to bytes.
 */
#include "session_settings.h"

#include "settings_file.h"

namespace sessionsettings {

qint64 recordLimitBytes(const QString& settingsFile) {
    const QString text =
        SettingsFile(settingsFile).get(QLatin1String(kSection), QLatin1String(kRecordLimitKey)).trimmed();
    bool ok = false;
    const qint64 kib = text.toLongLong(&ok);
    // Far past any disk, and safe from overflow.
    constexpr qint64 kMaxKB = qint64(1) << 40;
    // "0", "-5", "abc" or anything above 2^40 KiB gives the default of 64 MiB, which is 67,108,864
    // bytes.
    if (!ok || kib <= 0 || kib > kMaxKB)
        return kDefaultRecordLimitKB * 1024;
    return kib * 1024;
}

} // namespace sessionsettings
