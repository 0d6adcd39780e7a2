#pragma once

#include <QObject>

class GatewayModel;
class GroupsTree;
class GroupsTreePanel;
class PortEditor;
class PortSettingsView;
class QPushButton;
class QWidget;
class RequestQueue;
class SimEditor;
class SimSettingsView;

// Puts the groups tree, the port view and the SIM view on the main page
// (into tvGroups_0, framPort and framSim) and wires them: a node's view is
// shown when the tree asks for it or a read of it ends, and the write
// buttons below the frames go to the editor of the view shown.
class MainPageEditors : public QObject {
    Q_OBJECT
public:
    struct Parts {
        GatewayModel& model;
        GroupsTree& tree;
        RequestQueue& requests;
        PortEditor& ports;
        SimEditor& sims;
    };
    MainPageEditors(QWidget* mainPage, Parts parts, QObject* parent = nullptr);

    PortSettingsView* portView() const { return m_portView; }
    SimSettingsView* simView() const { return m_simView; }
    GroupsTreePanel* treePanel() const { return m_treePanel; }

    // ShowData: the view of a kind ("MOD", "CDM", "MDD", "ERR", "SIM", "SMM") for the address digits.
    void ShowData(const QString& sKey, const QString& andx);

private:
    Parts m_parts;
    QWidget* m_page;
    QWidget* m_portFrame = nullptr;
    QWidget* m_simFrame = nullptr;
    QPushButton* m_writePort = nullptr;
    QPushButton* m_writeSim = nullptr;
    PortSettingsView* m_portView = nullptr;
    SimSettingsView* m_simView = nullptr;
    GroupsTreePanel* m_treePanel = nullptr;
};
