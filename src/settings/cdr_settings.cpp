#include "cdr_settings.h"

#include "settings/settings_file.h"

#include <QFileInfo>

namespace {

const QString kSection = QStringLiteral("CDRConfig");

enum class WriteBack { No, Yes };

bool isWholeNumber(const QString& text, qint64* value = nullptr) {
    bool ok = false;
    const qint64 number = text.toLongLong(&ok, 10);
    if (ok && value)
        *value = number;
    return ok;
}

// Replaces a value that is not a number (or, with zeroIsMissing, is numerically 0) by the default.
QString numberSetting(SettingsFile& file, const QString& key, const QString& fallback, WriteBack writeBack,
                      bool zeroIsMissing = false) {
    const QString stored = file.get(kSection, key);
    qint64 number = 0;
    if (isWholeNumber(stored, &number) && !(zeroIsMissing && number == 0))
        return stored;
    if (writeBack == WriteBack::Yes)
        file.set(kSection, key, fallback);
    return fallback;
}

// The export path must be a folder: a file of that name (say a file called "data" in the program folder) is
// never stored as the path, so that it does not stick in the settings after the file is gone.
bool namesAFile(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

CdrSettings CdrSettings::loadAtStart(const AppPaths& paths) {
    SettingsFile file(paths.settingsFile());
    CdrSettings s;
    s.DateFormat = numberSetting(file, QStringLiteral("DateFormat"), s.DateFormat, WriteBack::Yes);
    s.DownLimit = numberSetting(file, QStringLiteral("DownLimit"), s.DownLimit, WriteBack::Yes);
    s.Header = numberSetting(file, QStringLiteral("Header"), s.Header, WriteBack::No);
    s.Mode = numberSetting(file, QStringLiteral("Mode"), s.Mode, WriteBack::Yes);
    s.Max = numberSetting(file, QStringLiteral("Max"), s.Max, WriteBack::Yes, true);
    s.Path = file.get(kSection, QStringLiteral("Path"));
    if (s.Path.isEmpty()) {
        s.Path = paths.dataDir();
        if (!namesAFile(s.Path))
            file.set(kSection, QStringLiteral("Path"), s.Path);
    }
    s.Format = numberSetting(file, QStringLiteral("Format"), s.Format, WriteBack::Yes);
    s.Store = file.get(kSection, QStringLiteral("Store")).trimmed();
    return s;
}

void CdrSettings::save(const AppPaths& paths) const {
    SettingsFile file(paths.settingsFile());
    file.set(kSection, QStringLiteral("DownLimit"), DownLimit);
    file.set(kSection, QStringLiteral("Header"), Header);
    file.set(kSection, QStringLiteral("Mode"), Mode);
    file.set(kSection, QStringLiteral("Max"), Max);
    file.set(kSection, QStringLiteral("Format"), Format);
    file.set(kSection, QStringLiteral("Store"), Store);
    if (!namesAFile(Path))
        file.set(kSection, QStringLiteral("Path"), Path);
}
