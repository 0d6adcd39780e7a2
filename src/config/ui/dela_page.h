#pragma once

#include "config/dela_settings.h"

#include <QWidget>
#include <functional>

class EditableGrid;
class QComboBox;
class QLineEdit;

// The "DELA" page: the function switch and number, the limited and unlimited
// grids, adding entries, reading, writing, clearing, and CSV import/export.
class DelaPage : public QWidget {
    Q_OBJECT
public:
    // Asks for a file: save true for an export; an empty answer cancels.
    using FileChooser = std::function<QString(bool save)>;

    DelaPage(DelaSettings& settings, QWidget* parent = nullptr);
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }

    EditableGrid* grid(int index) const { return index == 0 ? m_limited : m_unlimited; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void showFunction();
    void onEnableChosen(int position);

    DelaSettings& m_settings;
    FileChooser m_chooseFile;
    QComboBox* m_enable = nullptr;
    QLineEdit* m_function = nullptr;
    EditableGrid* m_limited = nullptr;
    EditableGrid* m_unlimited = nullptr;
    QLineEdit* m_addNumber = nullptr;
    QLineEdit* m_addExtension = nullptr;
};
