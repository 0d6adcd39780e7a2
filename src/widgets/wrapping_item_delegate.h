#pragma once

#include <QStyledItemDelegate>

class QTreeView;

// Lets a tree view's rows grow to show their texts wrapped over several lines: a row is as high as its
// longest text needs at its column's width, and laid out again whenever a column changes width. (A tree view
// alone paints wrapped text into rows one line high, so a long text is cut.)
class WrappingItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Installs itself on the view and turns its word wrap on.
    explicit WrappingItemDelegate(QTreeView* view);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeView* m_view;
};
