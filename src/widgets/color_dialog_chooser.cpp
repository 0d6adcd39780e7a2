/*
 * Opens a colour dialog that deletes itself when closed and reports the chosen colour, or nothing
 * on cancel, through the callback when one is given.
 */
#include "color_dialog_chooser.h"

#include <QColorDialog>

void ColorDialogChooser::choose(const QColor& initial, Answer onAnswer) {
    auto* dialog = new QColorDialog(initial, m_parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QColorDialog::finished, dialog, [dialog, onAnswer](int result) {
        if (!onAnswer)
            return;
        if (result == QDialog::Accepted)
            onAnswer(dialog->selectedColor());
        else
            onAnswer(std::nullopt);
    });
    dialog->open();
}
