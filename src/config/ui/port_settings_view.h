#pragma once

#include "config/port_command.h"

#include <QWidget>
#include <array>

class ChangeMarker;
class GatewayModel;
class PortEditor;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The port view of the main page (frame framPort): the settings of one port
// or of the ports of a group, with "Refresh". It shows the model and reads
// its controls into a PortForm; the editor validates, builds and writes.
class PortSettingsView : public QWidget {
    Q_OBJECT
public:
    PortSettingsView(GatewayModel& model, PortEditor& editor, QWidget* parent = nullptr);

    // Fills the view for kind "MOD", "CDM", "MDD" or "ERR" and the address
    // digits of the node key (port "12", group "03").
    void ShowData(const QString& sKey, const QString& andx);
    QString shownKind() const { return m_kind; }

    // What the controls hold, counting a hidden include box as unticked.
    PortForm form() const;
    // "Write Port Setting" may be pressed (a missing port cannot be written).
    bool writeAllowed() const { return m_writeAllowed; }
    const ChangeMarker& marker() const { return *m_marker; }

signals:
    void writeAllowedChanged(bool allowed);

private:
    void build();
    void showPort(const QString& kind, int slave, int module);
    void showGroup(const QString& digits);
    void clearValues();
    void setWriteAllowed(bool allowed);
    void setHeading(const QString& text, bool red);
    void markReferences();
    void followModel(int slave, int module);

    GatewayModel& m_model;
    PortEditor& m_editor;
    ChangeMarker* m_marker = nullptr;
    QString m_kind;
    int m_slave = 0; // the port shown by "MOD" / "CDM"
    int m_module = 0;
    bool m_writeAllowed = true;

    QLabel* m_heading = nullptr;    // lblModCaption
    QLabel* m_moduleType = nullptr; // lblModuleType
    QLabel* m_cdmaLabel = nullptr;
    QLineEdit* m_cdmaNumber = nullptr; // txtCdmaNumber
    QLineEdit* m_minDigits = nullptr;  // TxtMinDigits
    QLineEdit* m_maxDigits = nullptr;  // TxtMaxDigits
    QLineEdit* m_pause = nullptr;      // TxtIntDigPause
    QComboBox* m_sendComplete = nullptr;
    QComboBox* m_relaxTime = nullptr;
    QLabel* m_noRegLabel = nullptr;
    QLineEdit* m_noRegTimer = nullptr; // txtNoRegTimer
    QLabel* m_audioLabel = nullptr;
    QComboBox* m_audio = nullptr; // cmbAUDIO
    QLabel* m_comfortLabel = nullptr;
    QComboBox* m_comfort = nullptr;          // cmbID_LCR
    std::array<QFrame*, 2> m_volumeFrames{}; // framRX_TX_0 (WaveCom), framRX_TX_1 (Siemens)
    QSlider* m_txWaveCom = nullptr;
    QSlider* m_rxWaveCom = nullptr;
    QSlider* m_txSiemens = nullptr;
    QSlider* m_rxSiemens = nullptr;
    QLineEdit* m_dayRestore = nullptr; // TxtDayRestore, never visible
    std::array<QCheckBox*, 8> m_include{};
    QPushButton* m_refresh = nullptr; // cmdModRefresh
};
