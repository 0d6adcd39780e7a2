/*
 * Loads and saves the alarm rules of section "Alarms" and loads the limits of section "Timeline".
 * Any number out of its range or unreadable falls back to 0, which means off for the alarm counts
 * and leaves the default in place for the timeline limits. Working times go through minutesOf when
 * read and timeText when written, so a stored time always comes back in "HH:mm" form.
 */
#include "monitor_history_settings.h"

#include "settings_file.h"

namespace {

// A whole number from 1 to max; 0 (off, or the default) for anything else.
qint64 positive(const QString& text, qint64 max) {
    bool ok = false;
    const qint64 value = text.trimmed().toLongLong(&ok);
    // For example, AsrPercent "150" with max 100 gives 0, so that rule is off.
    return ok && value > 0 && value <= max ? value : 0;
}

} // namespace

// For example, 90 gives "01:30" and 1440 gives "24:00".
QString AlarmRules::timeText(int minutes) {
    return QStringLiteral("%1:%2")
        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
        .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int AlarmRules::minutesOf(const QString& text) {
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 2)
        return -1;
    bool okH = false, okM = false;
    const int h = parts[0].toInt(&okH), m = parts[1].toInt(&okM);
    // "24:00" (1440) passes as the end of the day, while "24:01" or "25:00" exceed 1440 and are
    // rejected.
    if (!okH || !okM || h < 0 || m < 0 || m > 59 || h * 60 + m > 24 * 60)
        return -1;
    return h * 60 + m;
}

AlarmRules AlarmRules::load(const QString& settingsFile) {
    const SettingsFile file(settingsFile);
    const QString section = QLatin1String(kSection);
    const auto get = [&](const char* key) { return file.get(section, QLatin1String(key)); };
    AlarmRules r;
    r.asrPercent = int(positive(get("AsrPercent"), 100));
    r.asrCalls = int(positive(get("AsrCalls"), 10000));
    r.unregisteredMinutes = int(positive(get("UnregisteredMinutes"), 100000));
    r.noCallHours = int(positive(get("NoCallHours"), 10000));
    const int start = minutesOf(get("WorkStart"));
    const int end = minutesOf(get("WorkEnd"));
    // A missing or malformed time keeps the default, 0 for the start and 1440 for the end.
    if (start >= 0)
        r.workStartMinutes = start;
    if (end >= 0)
        r.workEndMinutes = end;
    const QString rawDays = get("WorkDays");
    // A blank WorkDays keeps every day. Otherwise only the digits 1 to 7 are kept, each once, in
    // the order first seen: "7 1,7x" gives "71". A non-blank text without such a digit leaves no
    // working day.
    if (!rawDays.trimmed().isEmpty()) {
        QString days;
        for (QChar c : rawDays)
            if (c >= u'1' && c <= u'7' && !days.contains(c))
                days += c;
        r.workDays = days;
    }
    // Only exactly "1", once trimmed, turns the tone on.
    r.tone = get("Tone").trimmed() == QLatin1String("1");
    return r;
}

bool AlarmRules::save(const QString& settingsFile) const {
    SettingsFile file(settingsFile);
    const QString section = QLatin1String(kSection);
    const auto set = [&](const char* key, const QString& value) {
        file.set(section, QLatin1String(key), value);
    };
    set("AsrPercent", QString::number(asrPercent));
    set("AsrCalls", QString::number(asrCalls));
    set("UnregisteredMinutes", QString::number(unregisteredMinutes));
    set("NoCallHours", QString::number(noCallHours));
    set("WorkStart", timeText(workStartMinutes));
    set("WorkEnd", timeText(workEndMinutes));
    set("WorkDays", workDays);
    set("Tone", tone ? QStringLiteral("1") : QStringLiteral("0"));
    // The commit happens here, so that its result can be returned.
    return file.commit();
}

TimelineSettings TimelineSettings::load(const QString& settingsFile) {
    const SettingsFile file(settingsFile);
    const QString section = QLatin1String(kSection);
    TimelineSettings s;
    // A 0 from positive leaves the default of 7 days or 2,000,000 rows in place.
    if (const qint64 days = positive(file.get(section, QStringLiteral("KeepDays")), 3650))
        s.keepDays = int(days);
    if (const qint64 rows = positive(file.get(section, QStringLiteral("MaxRows")), qint64(1) << 40))
        s.maxRows = rows;
    return s;
}
