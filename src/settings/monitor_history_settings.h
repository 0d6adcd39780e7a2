#pragma once

#include <QString>

// Section "Alarms" of Setting.xml: the rules that raise alarms on the monitor,
// and section "Timeline": how much port history the console keeps.
//
// Alarms (a rule whose number is missing, empty, zero or not a whole number is off):
// - AsrPercent, AsrCalls: a SIM whose last AsrCalls calls were answered less than AsrPercent % of the time;
// - UnregisteredMinutes: a port that is not registered on its network for that many minutes;
// - NoCallHours: a port without a call for that many hours of its working time, which is WorkStart to
//   WorkEnd ("HH:mm", "24:00" is the end of the day; equal times mean the whole day, a start after the
//   end runs past midnight) on WorkDays (digits 1 Monday to 7 Sunday);
// - Tone: "1" plays a tone when an alarm is raised.
// Timeline:
// - KeepDays: samples older than that are dropped (default 7);
// - MaxRows: at most that many samples per gateway, the oldest dropped first (default 2,000,000).
struct AlarmRules {
    static constexpr const char* kSection = "Alarms";

    int asrPercent = 0;
    int asrCalls = 0;
    int unregisteredMinutes = 0;
    int noCallHours = 0;
    int workStartMinutes = 0;     // minutes after midnight
    int workEndMinutes = 24 * 60; // up to 1440
    QString workDays = QStringLiteral("1234567");
    bool tone = false;

    bool asrOn() const { return asrPercent > 0 && asrCalls > 0; }
    bool unregisteredOn() const { return unregisteredMinutes > 0; }
    bool noCallOn() const { return noCallHours > 0; }

    static AlarmRules load(const QString& settingsFile);
    // Writes every key; false when the file could not be written.
    bool save(const QString& settingsFile) const;

    // "HH:mm" of minutes after midnight, and back (-1 for a text that is no such time).
    static QString timeText(int minutes);
    static int minutesOf(const QString& text);

    bool operator==(const AlarmRules&) const = default;
};

struct TimelineSettings {
    static constexpr const char* kSection = "Timeline";
    static constexpr int kDefaultKeepDays = 7;
    static constexpr qint64 kDefaultMaxRows = 2'000'000;

    int keepDays = kDefaultKeepDays;
    qint64 maxRows = kDefaultMaxRows;

    static TimelineSettings load(const QString& settingsFile);
};
