#pragma once

#include "app/page_navigator.h"
#include "config/system_info.h"
#include "link/c_spooling.h"
#include "seams/app_paths.h"

#include <QObject>
#include <QSerialPort>
#include <QStringList>
#include <QTcpSocket>

class Prompter;
class TimerSource;

// Everything the console knows and does, without its windows: the link and
// its transports, the models and the controllers. The main window shows it.
class Console : public QObject {
    Q_OBJECT
public:
    Console(AppPaths paths, TimerSource& timers, Prompter& prompter, QObject* parent = nullptr);
    ~Console() override;

    const AppPaths& paths() const { return m_paths; }
    TimerSource& timers() { return m_timers; }
    Prompter& prompter() { return m_prompter; }

    CSpooling& objSpool() { return m_spool; }
    QSerialPort& MSComm() { return m_serial; }
    QTcpSocket& wskNET() { return m_socket; }
    SystemInfo& systemInfo() { return m_systemInfo; }
    PageNavigator& navigator() { return m_navigator; }

    // cmbHSTPortKey: the port keys the read sequence and the monitor walk.
    const QStringList& portKeys() const { return m_portKeys; }
    void fillPortKeys();

    // "\data\groups.grp" until the gateway's ESN names its own file.
    QString groupsFileName() const { return m_groupsFileName; }

    // The text of the About box.
    QString aboutText() const;

    // Closes the link before the program ends.
    void release();

private:
    AppPaths m_paths;
    TimerSource& m_timers;
    Prompter& m_prompter;
    QSerialPort m_serial;
    QTcpSocket m_socket;
    CSpooling m_spool;
    SystemInfo m_systemInfo;
    PageNavigator m_navigator;
    QStringList m_portKeys;
    QString m_groupsFileName = QStringLiteral("data/groups.grp");
};
