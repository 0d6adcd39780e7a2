#pragma once

#include <QString>

// Section "Session" of Setting.xml: how large a session recording may grow.
namespace sessionsettings {

inline constexpr const char* kSection = "Session";
// The recording limit in KiB (1024 bytes); missing, empty, zero or not a
// whole number means the default.
inline constexpr const char* kRecordLimitKey = "RecordLimitKB";
inline constexpr qint64 kDefaultRecordLimitKB = 64 * 1024;

// The recording limit in bytes, as the file sets it or by default.
qint64 recordLimitBytes(const QString& settingsFile);

} // namespace sessionsettings
