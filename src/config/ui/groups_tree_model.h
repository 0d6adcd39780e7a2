#pragma once

#include <QAbstractItemModel>
#include <vector>

class GroupsTree;

// The groups tree as an item model over the logic tree's node list: no item
// object per node, so a tree of thousands of nodes is shown in one step.
class GroupsTreeModel : public QAbstractItemModel {
    Q_OBJECT
public:
    static constexpr int kKeyRole = Qt::UserRole + 1;

    explicit GroupsTreeModel(const GroupsTree& tree, QObject* parent = nullptr);

    // Takes the tree's nodes again (after a rebuild).
    void reload();
    // The index of the node with this key; invalid for an unknown key.
    QModelIndex indexOfKey(const QString& key) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    int nodeOf(const QModelIndex& index) const { return index.isValid() ? int(index.internalId()) : -1; }

    const GroupsTree& m_tree;
    // children[n + 1]: the nodes under node n, in order (children[0]: the roots).
    std::vector<std::vector<int>> m_children;
    std::vector<int> m_row; // row of each node under its parent
};
