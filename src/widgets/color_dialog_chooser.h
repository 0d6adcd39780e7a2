#pragma once

#include "seams/color_chooser.h"

class QWidget;

// Asks through the platform's colour dialog, window-modal over the parent.
class ColorDialogChooser final : public ColorChooser {
public:
    explicit ColorDialogChooser(QWidget* parent = nullptr) : m_parent(parent) {}
    void choose(const QColor& initial, Answer onAnswer) override;

private:
    QWidget* m_parent;
};
