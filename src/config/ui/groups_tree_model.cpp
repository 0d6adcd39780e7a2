/*
 * Presents GroupsTree's flat node list, in which each node holds its parent's position (negative
 * for a root), as a one-column Qt tree model. reload builds two cached tables: each parent's list
 * of children, shifted by one so the roots sit in slot 0, and each node's row among its siblings.
 * Every index stores its node's position in the list as its internal id, so parent and data can
 * look the node up directly. The tables are only refreshed by reload, so it has to run after the
 * tree is rebuilt.
 */
#include "groups_tree_model.h"

#include "config/ui/groups_tree_panel.h"
#include "model/groups_tree.h"

GroupsTreeModel::GroupsTreeModel(const GroupsTree& tree, QObject* parent)
    : QAbstractItemModel(parent), m_tree(tree) {
    reload();
}

// Example: parents {-1, 0, 0, -1} give children[0] = {0, 3}, children[1] = {1, 2} and rows {0, 0,
// 1, 1}. Siblings keep their order in the node list.
void GroupsTreeModel::reload() {
    beginResetModel();
    const auto& nodes = m_tree.nodes();
    m_children.assign(nodes.size() + 1, {});
    m_row.assign(nodes.size(), 0);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto& siblings = m_children[std::size_t(nodes[i].parent + 1)];
        m_row[i] = int(siblings.size());
        siblings.push_back(int(i));
    }
    endResetModel();
}

// The range check guards against a node list that has grown since the last reload.
QModelIndex GroupsTreeModel::indexOfKey(const QString& key) const {
    const int node = m_tree.indexOf(key);
    if (node < 0 || node >= int(m_row.size()))
        return {};
    return createIndex(m_row[std::size_t(node)], 0, quintptr(node));
}

// An invalid parent gives node -1 and so slot 0, the roots.
QModelIndex GroupsTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const auto slot = std::size_t(nodeOf(parent) + 1);
    if (column != 0 || row < 0 || slot >= m_children.size() || row >= int(m_children[slot].size()))
        return {};
    return createIndex(row, 0, quintptr(m_children[slot][std::size_t(row)]));
}

QModelIndex GroupsTreeModel::parent(const QModelIndex& child) const {
    const int node = nodeOf(child);
    if (node < 0 || node >= int(m_row.size()))
        return {};
    const int parentNode = m_tree.nodes()[std::size_t(node)].parent;
    if (parentNode < 0)
        return {};
    return createIndex(m_row[std::size_t(parentNode)], 0, quintptr(parentNode));
}

// Only column 0 has children.
int GroupsTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const auto slot = std::size_t(nodeOf(parent) + 1);
    return slot < m_children.size() ? int(m_children[slot].size()) : 0;
}

int GroupsTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant GroupsTreeModel::data(const QModelIndex& index, int role) const {
    const int node = nodeOf(index);
    if (node < 0 || node >= int(m_row.size()))
        return {};
    const GroupsTreeNode& n = m_tree.nodes()[std::size_t(node)];
    switch (role) {
    case Qt::DisplayRole:
        return n.caption;
    case Qt::DecorationRole:
        return GroupsTreePanel::iconFor(n.icon());
    // The panel reads this role to turn a clicked or current item back into a node key.
    case kKeyRole:
        return n.key;
    default:
        return {};
    }
}
