#pragma once

#include "config/port_command.h"

#include <QObject>
#include <QStringList>

class CSpooling;
class GatewayModel;
class GroupsTables;
class GroupsTree;
class Prompter;
class RequestQueue;
class WriteQueue;

// The actions of the port view: "Refresh" and "Write Port Setting" for the
// node selected in the groups tree, one port or every port of a group.
class PortEditor : public QObject {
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
    explicit PortEditor(Parts parts, QObject* parent = nullptr);

    // Reads the selected port again; a group or a missing port is not read.
    void refresh();
    // Validates the form and queues the "C_MOD" lines; true when a write started.
    bool write(const PortForm& form);

    // Port numbers of a group's members ("1", "2") for the group headings.
    QStringList groupPortNumbers(const QString& groupDigits) const;

private:
    Parts m_parts;
};
