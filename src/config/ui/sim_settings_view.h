#pragma once

#include "config/sim_command.h"

#include <QWidget>
#include <array>

class ChangeMarker;
class GatewayModel;
class PortEditor;
class SimEditor;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The SIM view of the main page (frame framSim): predial, PIN, caller ID,
// the BCCH selection and the time table of one SIM or of a group's SIM slot.
class SimSettingsView : public QWidget {
    Q_OBJECT
public:
    SimSettingsView(GatewayModel& model, SimEditor& editor, PortEditor& ports, QWidget* parent = nullptr);

    // Kind "SIM" with the digits slave, module, SIM ("112"), or "SMM" with
    // the group number and the SIM slot ("032").
    void ShowData(const QString& sKey, const QString& andx);
    QString shownKind() const { return m_kind; }

    SimForm form() const;
    void showTimeRows(const std::array<SimTimeRow, 4>& rows);
    // The BCCH mode, lock channel, RSSI and timer controls (hidden for Siemens ports and group slots).
    void setBcchControlsVisible(bool visible);
    const ChangeMarker& marker() const { return *m_marker; }

private:
    void build();
    void showSim(int slave, int module, int sim);
    void showSlot(const QString& digits);
    void clearSimBoxes();
    void onBcchMode(int index);
    void onRowToggled(int row);
    void onDayExcluded(int day);
    void setGrey(QWidget* control, bool grey);

    GatewayModel& m_model;
    SimEditor& m_editor;
    PortEditor& m_ports;
    ChangeMarker* m_marker = nullptr;
    QString m_kind;
    // The SIM shown (slave, module, SIM), or none for a group slot.
    std::array<int, 3> m_sim{0, 0, 0};
    std::array<bool, 5> m_forcedInclude{};

    QLabel* m_heading = nullptr; // lblSimCaption
    QLineEdit* m_predial = nullptr;
    QLineEdit* m_pin = nullptr;
    QComboBox* m_callerId = nullptr;
    QLineEdit* m_callMinutes = nullptr;
    std::array<QRadioButton*, 3> m_bcchMode{};
    QLabel* m_lockLabel = nullptr;
    QLineEdit* m_lock = nullptr;
    QLabel* m_rssiLabel = nullptr;
    QComboBox* m_rssi = nullptr;
    QLabel* m_timerLabel = nullptr;
    QLineEdit* m_timer = nullptr;
    QLabel* m_netIdLabel = nullptr;
    QLineEdit* m_netId = nullptr;
    std::array<QCheckBox*, 4> m_rowEnabled{};
    std::array<QLineEdit*, 4> m_from{};
    std::array<QLineEdit*, 4> m_to{};
    std::array<std::array<QCheckBox*, 7>, 4> m_days{};
    std::array<QCheckBox*, 7> m_dayExcluded{};
    std::array<QCheckBox*, 5> m_include{};
    QPushButton* m_refresh = nullptr;
};
