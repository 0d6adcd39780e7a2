#pragma once

#include "config/sim_command.h"

#include <QObject>

class CSpooling;
class GatewayModel;
class GroupsTables;
class GroupsTree;
class Prompter;
class RequestQueue;
class WriteQueue;

// The actions of the SIM view: "Refresh" and "Write SIM Setting" for one SIM
// or for the same SIM slot of every port in a group.
class SimEditor : public QObject {
    Q_OBJECT
public:
    static constexpr int kRefreshBudgetMs = 1000;

    struct Parts {
        CSpooling& spool;
        GatewayModel& model;
        GroupsTables& tables;
        GroupsTree& tree;
        RequestQueue& requests;
        WriteQueue& writes;
        Prompter& prompter;
    };
    explicit SimEditor(Parts parts, QObject* parent = nullptr);

    void refresh();
    // Validates the form and queues the "C_SIM" lines; true when a write started.
    bool write(const SimForm& form);

signals:
    // The time rows as the build left them (empty boxes filled in).
    void timeRowsAdjusted(const std::array<SimTimeRow, 4>& rows);

private:
    Parts m_parts;
};
