#pragma once

#include "monitor/status_model.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <array>

class ColorChooser;

// The five port shades as colour values (blue * 65536 + green * 256 + red,
// held as decimal text), read from the settings section "Colors".
class MonitorColors {
public:
    struct Entry {
        const char* member;    // COLOR_ACTIVE ...
        const char* key;       // the settings key
        int defaultValue;      // the value when the key is missing or empty
        const char* legendRow; // "" for the alerting colour, which the legend does not show
    };
    static const std::array<Entry, 5>& entries(); // active, not active, connected, problem, alerting

    QString COLOR_ACTIVE = QStringLiteral("12251024");
    QString COLOR_NOT_ACTIVE = QStringLiteral("12238992");
    QString COLOR_PORT_CONNECTED = QStringLiteral("8840850");
    QString COLOR_PROBLEM = QStringLiteral("1101823");
    QString COLOR_ALARTING = QStringLiteral("14408586");

    void load(const QString& settingsPath);
    QString& member(int index);
    const QString& member(int index) const;
    QColor shade(PortShade shade) const;

    static QColor fromValue(long long value);
    static long long valueOf(const QColor& color);
};

// The colour legend: four swatches, each changed through the colour chooser;
// "Default" resets them, "Save" writes them to the members and the settings.
class ColorLegend : public QObject {
    Q_OBJECT
public:
    static constexpr int kRows = 4;

    ColorLegend(MonitorColors& colors, ColorChooser& chooser, QString settingsPath,
                QObject* parent = nullptr);

    QColor swatch(int row) const { return m_swatches.at(std::size_t(row)); }
    static QString rowText(int row);
    void chooseSwatch(int row);
    void Default();
    // False when the settings file could not be written (the members keep the new colours).
    bool Save();

signals:
    void swatchesChanged();

private:
    MonitorColors& m_colors;
    ColorChooser& m_chooser;
    QString m_settingsPath;
    std::array<QColor, kRows> m_swatches;
};
