#pragma once

#include "app/connection_choice.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QSpinBox;
class QLineEdit;
class QGroupBox;
class Prompter;

// "Select Connection": serial port or TCP host and port. Shows a
// ConnectionDialogState and returns a ConnectionChoice.
class ConnectionDialog : public QDialog {
    Q_OBJECT
public:
    ConnectionDialog(const ConnectionDialogState& state, Prompter& prompter, QWidget* parent = nullptr);

    // The choice; g_Mode "ERR" unless the dialog was accepted.
    ConnectionChoice choice() const { return m_choice; }

private:
    void selectMode(int index);
    void confirm();
    QString hostText() const;

    Prompter& m_prompter;
    ConnectionChoice m_choice;
    QComboBox* m_mode;
    QGroupBox* m_comFrame;
    QGroupBox* m_netFrame;
    QComboBox* m_comPort;
    QComboBox* m_host;
    QLineEdit* m_port;
    QCheckBox* m_reconnect;
    QSpinBox* m_reconnectSeconds;
};
