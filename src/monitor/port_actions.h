#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class CSpooling;
class Prompter;

// What the operator does to one port or B-channel from the monitor: enable or
// disable it, re-read its status, reset its module pair, read or reset a SIM's
// statistics. Each action sends one line at once, outside the queues. While a
// read or write queue runs every action is refused, so no confirmation of a
// direct command can be taken for a queued line's.
class PortActions : public QObject {
    Q_OBJECT
public:
    using PortKeys = std::function<QStringList()>;

    // The port menu as it opens for one port.
    struct Menu {
        int port = 0;
        QString enableText;          // "Disable Port" when the port's box is ticked, else "Enable Port"
        bool cellInfoEnabled = true; // not for a CDMA port
        QString resetText;           // "Reset Ports " + the two ports of the pair
        QString resetTarget;         // the MCU address "C_RST" names
    };

    PortActions(CSpooling& spool, Prompter& prompter, PortKeys portKeys, QObject* parent = nullptr);

    Menu openMenu(int port, bool enableChecked, const QString& bcchText);
    const Menu& menu() const { return m_menu; }
    // The port key of a port number (1, 2); empty when the port has none.
    QString portKey(int port) const;

    // "Enable Port"/"Disable Port": true when the line went out; the caller
    // then flips the port's box.
    bool toggleMenuPort(bool checkedNow);
    // The operator ticked or cleared a port's box: true when the line went
    // out, false when the box must go back to its previous state.
    bool portBoxClicked(int port, bool checked);
    bool bChannelBoxClicked(int n, bool checked);
    void refreshPort();
    // Asks first; a reset drops the calls of both ports of the pair.
    void resetPorts();
    void readStatistics(int sim);
    void resetStatistics(int sim);

    void setBlocked(bool blocked);
    bool isBlocked() const { return m_blocked; }

signals:
    void blockedChanged(bool blocked);

private:
    bool linkUp();
    bool send(const QString& line);

    CSpooling& m_spool;
    Prompter& m_prompter;
    PortKeys m_portKeys;
    Menu m_menu;
    bool m_blocked = false;
};
