#pragma once

#include "monitor/status_model.h"

#include <QFrame>

class AntennaPicture;
class CallPicture;
class LampPicture;
class QCheckBox;
class QLabel;
class QToolButton;

// One port's cell of the monitor window (shpSim_i): lamps, texts, antenna,
// call picture, the port's B-channel line, its enable box and its menu
// button. It shows what it is given; clicks go out as signals.
class PortCell : public QFrame {
    Q_OBJECT
public:
    PortCell(int port, QWidget* parent = nullptr);

    int port() const { return m_port; }
    // Shows the port's status with the given background and network identifier.
    void show(const PortStatus& status, const QString& networkIdText, const QColor& shade);
    void setNetworkIdText(const QString& text);
    // Sets the enable box without sending anything.
    void setEnableBox(bool checked);
    bool enableBox() const;
    void setSendingAllowed(bool allowed);
    // The alarm mark (lblAlarm_i): shown while the port has an open alarm, its texts as the tool tip.
    void setAlarmed(bool alarmed, const QString& tip = QString());
    bool isAlarmed() const;
    QToolButton* menuButton() const { return m_menu; }

signals:
    // The operator ticked or cleared the enable box (mouse or keyboard).
    void enableClicked(bool checked);
    void menuRequested();

private:
    QLabel* label(const QString& name, const QString& text = QString());

    int m_port;
    LampPicture* m_net;
    LampPicture* m_sim;
    QLabel* m_simCaption;
    QLabel* m_simLabel;
    QLabel* m_message;
    QLabel* m_number;
    QLabel* m_limit;
    QLabel* m_networkId;
    QLabel* m_signal;
    AntennaPicture* m_antenna;
    CallPicture* m_call;
    QLabel* m_roaming;
    QLabel* m_bcch;
    QLabel* m_bch;
    QCheckBox* m_enable;
    QToolButton* m_menu;
    QLabel* m_alarm;
    bool m_lastEnabled = false;
    QColor m_shade;
};
