#pragma once

#include "config/allocation_settings.h"

#include <QLabel>
#include <QWidget>
#include <array>

class EditableGrid;
class Prompter;
class QCheckBox;
class QLineEdit;
class QRadioButton;

// A B-channel caption that can be dragged to another port's label or to a
// stock label, and takes drops.
class BChannelLabel : public QLabel {
    Q_OBJECT
public:
    BChannelLabel(allocation::Slot slot, int row, QWidget* parent = nullptr);
    allocation::Slot slot() const { return m_slot; }
    int row() const { return m_row; }

signals:
    void dropped(allocation::Slot fromSlot, int fromRow, allocation::Slot toSlot, int toRow);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    allocation::Slot m_slot;
    int m_row;
};

// The "B-Ch / Port" page: allocation mode, waiting time, ports with their
// B-channels and stock, B-channels with their local numbers, the prefixes
// table and the number-modification grid.
class AllocationPage : public QWidget {
    Q_OBJECT
public:
    AllocationPage(allocation::AllocationSettings& settings, Prompter& prompter, QWidget* parent = nullptr);

    allocation::Controls controls() const;
    void setControls(const allocation::Controls& controls);
    // Moves a B-channel caption as a drop does.
    bool moveBChannel(allocation::Slot fromSlot, int fromRow, allocation::Slot toSlot, int toRow);
    // The local-number duplicate check of row (0 or 1), as when its field loses focus.
    void checkDuplicate(int row);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildPorts();
    QWidget* buildBChannels();
    QWidget* buildPrefixes();
    QWidget* buildNumberModification();
    QWidget* buildMode();
    void setMode(const allocation::ModeSelectors& selectors);
    void setPort(int row, const allocation::Controls::Port& port);
    void showTags();
    void onByPrefixes(bool on);
    void clearPrefixes();
    // Empties every box: a new connection's page shows nothing of the gateway before.
    void clearAll();

    allocation::AllocationSettings& m_settings;
    Prompter& m_prompter;
    std::array<QString, 2> m_bchTags;
    std::array<QString, 2> m_stockTags;
    std::array<QRadioButton*, 3> m_modes{};
    QCheckBox* m_byPrefixes = nullptr;
    QLineEdit* m_waiting = nullptr;
    std::array<QCheckBox*, 2> m_portChecks{};
    std::array<BChannelLabel*, 2> m_bchLabels{};
    std::array<BChannelLabel*, 2> m_stockLabels{};
    std::array<QLineEdit*, 2> m_groups{};
    std::array<QCheckBox*, 2> m_channelChecks{};
    std::array<QLineEdit*, 2> m_numbers{};
    std::array<QLineEdit*, 9> m_prefixes{};
    QCheckBox* m_allPorts = nullptr;
    QCheckBox* m_allChannels = nullptr;
    EditableGrid* m_numberGrid = nullptr;
};
