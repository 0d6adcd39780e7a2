#pragma once

#include "model/groups_tables.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class GatewayModel;
class Prompter;
class RequestQueue;

// One node of the groups tree. Its icon is named by the node's kind, the
// first three letters of its key (GRP, SMM, MDD, PRT, MOD, CDM, ERR, SIM).
struct GroupsTreeNode {
    QString key;
    QString caption;
    int parent = -1; // index of the parent node, -1 for a root node
    QString icon() const { return key.left(3); }
};

// The groups tree as data: built from the port records (default layout) or
// from the working groups table (group layout), with the node the operator
// has selected and what a click on it does. The tree view only shows it.
class GroupsTree : public QObject {
    Q_OBJECT
public:
    static constexpr int kClickReadBudgetMs = 500;

    GroupsTree(GatewayModel& model, GroupsTables& tables, RequestQueue& requests, Prompter& prompter,
               QObject* parent = nullptr);

    // Says whether the main page is the one shown (the toolbar's pressed key is "main").
    void setMainPageShown(std::function<bool()> isShown) { m_isMainShown = std::move(isShown); }

    // Empties the tree and fills it again; then selects the first node and,
    // while the main page is shown, acts as if it had been clicked.
    void BuildGroupsTree(bool fromTable);

    const std::vector<GroupsTreeNode>& nodes() const { return m_nodes; }
    int indexOf(const QString& key) const { return m_index.value(key, -1); }

    QString selectedKey() const { return m_selected; }
    void select(const QString& key);

    // The click handler (Click and DblClick): reads an unread port or SIM on
    // the loading bar, or asks for the view of the selected node. A click
    // while a read runs starts nothing.
    void click();

    // The view a node key opens: "ERR", "CDM", "MOD", "SIM", "SMM", "MDD", or empty.
    static QString viewKind(const QString& key);
    // Whether the model holds the data of the node the key names.
    static bool isRead(const GatewayModel& model, const QString& key);

signals:
    void rebuilt();
    void selectionChanged(const QString& key);
    // Show the view of kind for the address digits of the key (from its 4th character on).
    void showRequested(const QString& kind, const QString& address);

private:
    int addNode(const QString& key, const QString& caption, int parent);
    void buildDefault();
    void buildFromTable();
    void finish();
    QString portNodeKey(const QString& rowKey, const QString& type) const;

    GatewayModel& m_model;
    GroupsTables& m_tables;
    RequestQueue& m_requests;
    Prompter& m_prompter;
    std::function<bool()> m_isMainShown;
    std::vector<GroupsTreeNode> m_nodes;
    QHash<QString, int> m_index;
    QString m_selected;
};
