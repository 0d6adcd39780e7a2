#pragma once

#include <QHash>
#include <QIcon>
#include <QObject>

class GroupsTree;
class QModelIndex;
class QAbstractButton;
class GroupsTreeModel;
class QTreeView;

// Shows the groups tree (tvGroups_0) with its icons, keeps the selection in
// step with the logic tree and turns clicks and double clicks into its click
// handler; "Expand all" and "Collapse all" act on every node.
class GroupsTreePanel : public QObject {
    Q_OBJECT
public:
    GroupsTreePanel(QTreeView* view, QAbstractButton* expand, QAbstractButton* collapse, GroupsTree& tree,
                    QObject* parent = nullptr);

    QTreeView* view() const { return m_view; }
    // The icon of a node kind ("GRP", "SMM", "MDD", "PRT", "MOD", "CDM", "ERR", "SIM").
    static QIcon iconFor(const QString& kind);

    void expandAll();
    void collapseAll();

private:
    void rebuild();
    void showSelection(const QString& key);
    void onActivated(const QModelIndex& index);

    QTreeView* m_view;
    GroupsTree& m_tree;
    GroupsTreeModel* m_items;
};
