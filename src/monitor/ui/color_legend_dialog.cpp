/*
 * A modal dialog over a ColorLegend made from the colours, the chooser and the settings path. Each
 * legend row gets a clickable swatch that asks the legend to choose that row's colour, and
 * Default, Save and Cancel sit below them. The legend emits swatchesChanged after a change, and
 * sync then repaints every swatch from it.
 */
#include "color_legend_dialog.h"

#include "seams/prompter.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// m_legend is declared before m_settingsPath, so it receives settingsPath before the string is
// moved into m_settingsPath.
ColorLegendDialog::ColorLegendDialog(MonitorColors& colors, ColorChooser& chooser, Prompter& prompter,
                                     QString settingsPath, QWidget* parent)
    : QDialog(parent), m_legend(colors, chooser, settingsPath), m_prompter(prompter),
      m_settingsPath(std::move(settingsPath)) {
    setObjectName(QStringLiteral("frmColors"));
    setWindowTitle(QStringLiteral("Color Legend"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    auto* rows = new QGridLayout;
    for (int row = 0; row < ColorLegend::kRows; ++row) {
        auto* swatch = new QPushButton(this);
        swatch->setObjectName(QStringLiteral("picColor_%1").arg(row));
        swatch->setFixedSize(60, 24);
        swatch->setCursor(Qt::PointingHandCursor);
        connect(swatch, &QPushButton::clicked, this, [this, row] { m_legend.chooseSwatch(row); });
        rows->addWidget(swatch, row, 0);
        rows->addWidget(new QLabel(ColorLegend::rowText(row), this), row, 1);
        m_swatches[std::size_t(row)] = swatch;
    }
    layout->addLayout(rows);
    auto* buttons = new QHBoxLayout;
    const std::pair<const char*, const char*> names[] = {
        {"Default", "cmdDefault"}, {"Save", "cmdSave"}, {"Cancel", "cmdCancel"}};
    // The buttons are found again below by object name through findChild, so these names must
    // match the ones used there.
    for (const auto& [text, name] : names) {
        auto* b = new QPushButton(QLatin1String(text), this);
        b->setObjectName(QLatin1String(name));
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(findChild<QPushButton*>(QStringLiteral("cmdDefault")), &QPushButton::clicked, &m_legend,
            &ColorLegend::Default);
    connect(findChild<QPushButton*>(QStringLiteral("cmdSave")), &QPushButton::clicked, this,
            &ColorLegendDialog::save);
    connect(findChild<QPushButton*>(QStringLiteral("cmdCancel")), &QPushButton::clicked, this,
            &QDialog::reject);
    connect(&m_legend, &ColorLegend::swatchesChanged, this, &ColorLegendDialog::sync);
    sync();
}

void ColorLegendDialog::sync() {
    // Each swatch's background is the legend's colour for its row as a name like "#rrggbb", with a
    // thin dark border.
    for (int row = 0; row < ColorLegend::kRows; ++row)
        m_swatches[std::size_t(row)]->setStyleSheet(
            QStringLiteral("background-color: %1; border: 1px solid #444;").arg(m_legend.swatch(row).name()));
}

// A failed save shows an error naming the settings path, but the dialog closes in both cases.
void ColorLegendDialog::save() {
    if (!m_legend.Save())
        m_prompter.ask(Prompt::error(QStringLiteral("Error"),
                                     QStringLiteral("The colors could not be saved to ") + m_settingsPath));
    accept();
}
