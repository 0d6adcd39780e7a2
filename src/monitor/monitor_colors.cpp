/*
 * Keeps the five port colours as decimal text, which load fills from the settings section or from
 * each entry's default. It turns them into QColor through a packed value whose low byte is red,
 * middle byte green and high byte blue. ColorLegend copies the first four into swatches when it is
 * built. chooseSwatch and Default change only the swatches, and Save writes them to both the
 * members and the settings file. The entries table and member(index) share one index order, so
 * legend row k, entry k and member k name the same colour.
 */
#include "monitor_colors.h"

#include "seams/color_chooser.h"
#include "settings/settings_file.h"

namespace {
const QString kColorsSection = QStringLiteral("Colors");
}

// Built once, on the first call. Its order must match the switch in member(), because load, the
// legend and Save all index by position.
const std::array<MonitorColors::Entry, 5>& MonitorColors::entries() {
    static const std::array<Entry, 5> table{{
        {"COLOR_ACTIVE", "PORT_ACTIVE", 12251024, "Port Active"},
        {"COLOR_NOT_ACTIVE", "PORT_NOT_ACTIVE", 12238992, "Port Not Active"},
        {"COLOR_PORT_CONNECTED", "PORT_CONNECTED", 8840850, "Port Connected"},
        {"COLOR_PROBLEM", "PORT_PROBLEM", 1101823, "Port Problem"},
        {"COLOR_ALARTING", "PORT_ALARTING", 14408586, ""},
    }};
    return table;
}

QString& MonitorColors::member(int index) {
    switch (index) {
    case 0:
        return COLOR_ACTIVE;
    case 1:
        return COLOR_NOT_ACTIVE;
    case 2:
        return COLOR_PORT_CONNECTED;
    case 3:
        return COLOR_PROBLEM;
    default:
        // Any other index, negative or above 4, lands on the alerting member.
        return COLOR_ALARTING;
    }
}

const QString& MonitorColors::member(int index) const {
    return const_cast<MonitorColors*>(this)->member(index);
}

void MonitorColors::load(const QString& settingsPath) {
    const SettingsFile settings(settingsPath);
    for (int i = 0; i < int(entries().size()); ++i) {
        const QString stored =
            settings.get(kColorsSection, QLatin1String(entries()[std::size_t(i)].key)).trimmed();
        bool ok = false;
        // Negative values and values above 0xFFFFFF also take the default. Stored "16777216" gives
        // the entry's default, while " 255 " is trimmed and kept as "255".
        const long long value = stored.toLongLong(&ok);
        // A missing, empty or unreadable value gives the default.
        member(i) = ok && value >= 0 && value <= 0xFFFFFF
                        ? QString::number(value)
                        : QString::number(entries()[std::size_t(i)].defaultValue);
    }
}

QColor MonitorColors::fromValue(long long value) {
    // Value 255 gives QColor(255, 0, 0), and 65536 gives blue 1.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

long long MonitorColors::valueOf(const QColor& color) {
    // Red 255, green 0 and blue 1 give 65536 + 255 = 65791.
    return (long long)color.blue() * 65536 + color.green() * 256 + color.red();
}

QColor MonitorColors::shade(PortShade shade) const {
    switch (shade) {
    case PortShade::Active:
        return fromValue(COLOR_ACTIVE.toLongLong());
    case PortShade::NotActive:
        return fromValue(COLOR_NOT_ACTIVE.toLongLong());
    case PortShade::Connected:
        return fromValue(COLOR_PORT_CONNECTED.toLongLong());
    case PortShade::Problem:
        return fromValue(COLOR_PROBLEM.toLongLong());
    case PortShade::Alerting:
        return fromValue(COLOR_ALARTING.toLongLong());
    }
    return {};
}

ColorLegend::ColorLegend(MonitorColors& colors, ColorChooser& chooser, QString settingsPath, QObject* parent)
    : QObject(parent), m_colors(colors), m_chooser(chooser), m_settingsPath(std::move(settingsPath)) {
    for (int row = 0; row < kRows; ++row)
        m_swatches[std::size_t(row)] = MonitorColors::fromValue(m_colors.member(row).toLongLong());
}

QString ColorLegend::rowText(int row) {
    return QLatin1String(MonitorColors::entries().at(std::size_t(row)).legendRow);
}

void ColorLegend::chooseSwatch(int row) {
    if (row < 0 || row >= kRows)
        return;
    // The chooser starts from the current swatch, and the callback runs when it answers. An empty
    // optional or an invalid colour leaves the swatch unchanged and emits no signal.
    m_chooser.choose(m_swatches[std::size_t(row)], [this, row](std::optional<QColor> chosen) {
        if (!chosen || !chosen->isValid())
            return;
        m_swatches[std::size_t(row)] = *chosen;
        emit swatchesChanged();
    });
}

void ColorLegend::Default() {
    for (int row = 0; row < kRows; ++row)
        m_swatches[std::size_t(row)] =
            MonitorColors::fromValue(MonitorColors::entries()[std::size_t(row)].defaultValue);
    emit swatchesChanged();
}

bool ColorLegend::Save() {
    bool written = true;
    SettingsFile settings(m_settingsPath);
    for (int row = 0; row < kRows; ++row) {
        const QString value = QString::number(MonitorColors::valueOf(m_swatches[std::size_t(row)]));
        // The member changes even when the file write fails, so shade() returns the new colour
        // either way.
        m_colors.member(row) = value;
        written = settings.set(kColorsSection, QLatin1String(MonitorColors::entries()[std::size_t(row)].key),
                               value) &&
                  written;
    }
    // The values are written once, here, so the dialog can tell whether they reached the file.
    return settings.commit() && written;
}
