/*
 * Joins a QTreeView to a GroupsTree through a GroupsTreeModel. Changes in the tree flow to the
 * view: rebuilt reloads the model and restores the selection, and selectionChanged moves the
 * view's current item. View events flow back to the tree: a change of current item becomes select,
 * and a click or double click becomes select followed by click, with nodes identified by the key
 * role. iconFor draws a small icon for each node kind and caches it.
 */
#include "groups_tree_panel.h"

#include "config/ui/groups_tree_model.h"
#include "model/groups_tree.h"

#include <QAbstractButton>
#include <QPainter>
#include <QTreeView>

namespace {
constexpr int kKeyRole = GroupsTreeModel::kKeyRole;

// Any kind missing from the table is drawn grey.
QColor colourOf(const QString& kind) {
    static const QHash<QString, QColor> colours{
        {QStringLiteral("GRP"), QColor(0x1f, 0x4e, 0x9c)}, {QStringLiteral("SMM"), QColor(0x1b, 0x8a, 0x8a)},
        {QStringLiteral("MDD"), QColor(0x6c, 0x3c, 0x9c)}, {QStringLiteral("PRT"), QColor(0xd0, 0x7a, 0x12)},
        {QStringLiteral("MOD"), QColor(0x2e, 0x8b, 0x3a)}, {QStringLiteral("CDM"), QColor(0x8a, 0x5a, 0x2b)},
        {QStringLiteral("ERR"), QColor(0xc0, 0x28, 0x28)}, {QStringLiteral("SIM"), QColor(0xc9, 0xa2, 0x12)}};
    return colours.value(kind, Qt::gray);
}
} // namespace

// Each kind is drawn only once and then served from the static cache. Cards (SIM, SMM), circles
// (GRP, PRT) and rounded modules for every other kind carry the kind's first letter in bold white.
QIcon GroupsTreePanel::iconFor(const QString& kind) {
    static QHash<QString, QIcon> cache;
    if (const auto it = cache.constFind(kind); it != cache.cend())
        return *it;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colourOf(kind));
    painter.setPen(Qt::NoPen);
    if (kind == u"SIM" || kind == u"SMM")
        painter.drawRoundedRect(QRectF(3, 1, 10, 14), 2, 2); // a card
    else if (kind == u"GRP" || kind == u"PRT")
        painter.drawEllipse(QRectF(1, 1, 14, 14));
    else
        painter.drawRoundedRect(QRectF(1, 2, 14, 12), 3, 3); // a module
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, kind.left(1));
    // Painting is finished before the pixmap is turned into an icon.
    painter.end();
    const QIcon icon(pixmap);
    cache.insert(kind, icon);
    return icon;
}

// The model is a child of the panel, so the panel owns it. setModel has to come before
// selectionModel() is connected, because the view creates its selection model when a model is set.
GroupsTreePanel::GroupsTreePanel(QTreeView* view, QAbstractButton* expand, QAbstractButton* collapse,
                                 GroupsTree& tree, QObject* parent)
    : QObject(parent), m_view(view), m_tree(tree), m_items(new GroupsTreeModel(tree, this)) {
    m_view->setModel(m_items);
    m_view->setHeaderHidden(true);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    connect(&m_tree, &GroupsTree::rebuilt, this, &GroupsTreePanel::rebuild);
    connect(&m_tree, &GroupsTree::selectionChanged, this, &GroupsTreePanel::showSelection);
    connect(m_view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { m_tree.select(current.data(kKeyRole).toString()); });
    connect(m_view, &QTreeView::clicked, this, &GroupsTreePanel::onActivated);
    connect(m_view, &QTreeView::doubleClicked, this, &GroupsTreePanel::onActivated);
    if (expand)
        connect(expand, &QAbstractButton::clicked, this, &GroupsTreePanel::expandAll);
    if (collapse)
        connect(collapse, &QAbstractButton::clicked, this, &GroupsTreePanel::collapseAll);
    // Fills the view and shows the tree's current selection from the start.
    rebuild();
}

void GroupsTreePanel::rebuild() {
    m_items->reload();
    showSelection(m_tree.selectedKey());
}

// An unknown key gives an invalid index, which clears the view's current item. The view is only
// moved when the index differs, so a selection the view itself reported is not set again.
void GroupsTreePanel::showSelection(const QString& key) {
    const QModelIndex index = m_items->indexOfKey(key);
    if (m_view->currentIndex() != index)
        m_view->setCurrentIndex(index);
}

void GroupsTreePanel::onActivated(const QModelIndex& index) {
    m_tree.select(index.data(kKeyRole).toString());
    m_tree.click();
}

void GroupsTreePanel::expandAll() {
    m_view->expandAll();
}

void GroupsTreePanel::collapseAll() {
    m_view->collapseAll();
}
