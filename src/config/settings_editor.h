#pragma once

#include "model/write_queue.h"

#include <QObject>
#include <QString>
#include <vector>

class CSpooling;
class GatewayModel;
class GroupsTables;
class GroupsTree;
class Prompter;
class RequestQueue;

// What the port and SIM editors share: the parts they act on, reading the
// selected node again, and the frame of a write (the checks before it, the
// validation message, and queueing the lines or telling that there are none).
class SettingsEditor : public QObject {
    Q_OBJECT
public:
    struct Parts {
        CSpooling& spool;
        GatewayModel& model;
        GroupsTables& tables;
        GroupsTree& tree;
        RequestQueue& requests;
        WriteQueue& writes;
        Prompter& prompter;
    };

signals:
    // A write refused the value of this control (its object name).
    void fieldRefused(const QString& name);

protected:
    explicit SettingsEditor(Parts parts, QObject* parent = nullptr);

    // The node "Refresh" reads, or empty when nothing may be read now.
    QString keyToRefresh() const;
    // Starts the read of one node.
    void read(const QString& key);
    // The selected node a write is for: empty when the link is down (the
    // operator is told), nothing is selected or a write already runs.
    QString keyToWrite() const;
    // Shows a validation message; always false, the write does not start.
    // field names the control the message is about, which the view marks.
    bool refuse(const QString& error, const QString& field = {});
    // True when one of these port or SIM node keys was not read on this
    // connection (its values on the page are not the gateway's).
    bool anyUnread(const QStringList& keys) const;
    // Queues the lines; with none the operator is told the group has no ports.
    // With unread true the write asks first (the pages' shared question).
    bool startWrites(std::vector<WriteQueue::Entry> entries, bool unread = false);

    Parts m_parts;
};
