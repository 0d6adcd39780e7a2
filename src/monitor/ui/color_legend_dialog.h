#pragma once

#include "monitor/monitor_colors.h"

#include <QDialog>
#include <array>

class ColorChooser;
class Prompter;
class QPushButton;

// The colour legend (frmColors): the four editable port shades as swatches,
// "Default", "Save" and "Cancel".
class ColorLegendDialog : public QDialog {
    Q_OBJECT
public:
    ColorLegendDialog(MonitorColors& colors, ColorChooser& chooser, Prompter& prompter, QString settingsPath,
                      QWidget* parent = nullptr);

    ColorLegend& legend() { return m_legend; }
    QPushButton* swatch(int row) const { return m_swatches.at(std::size_t(row)); }

private:
    void sync();
    void save();

    ColorLegend m_legend;
    Prompter& m_prompter;
    QString m_settingsPath;
    std::array<QPushButton*, ColorLegend::kRows> m_swatches{};
};
