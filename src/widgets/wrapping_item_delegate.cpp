/*
 * Lets a tree view's rows grow tall enough to show their text wrapped at the column's width. The
 * constructor sets up the view and installs the delegate, and sizeHint measures the wrapped text.
 */
#include "wrapping_item_delegate.h"

#include <QHeaderView>
#include <QTreeView>

WrappingItemDelegate::WrappingItemDelegate(QTreeView* view) : QStyledItemDelegate(view), m_view(view) {
    view->setWordWrap(true);
    view->setUniformRowHeights(false);
    view->setTextElideMode(Qt::ElideNone);
    view->setItemDelegate(this);
    // Row heights depend on column widths, so the rows are laid out again after every column
    // resize; without this they would keep the heights they had at the old width.
    connect(view->header(), &QHeaderView::sectionResized, view, [view] { view->doItemsLayout(); });
}

QSize WrappingItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const QSize single = QStyledItemDelegate::sizeHint(option, index);
    QStyleOptionViewItem item(option);
    initStyleOption(&item, index);
    // The text's room: the column less the margins the style draws around it.
    const int margins = single.width() - item.fontMetrics.horizontalAdvance(item.text);
    // Negative margins are treated as none, so that room never comes out wider than the column.
    const int room = m_view->columnWidth(index.column()) - std::max(0, margins);
    // A column of zero or less width, or text that fits on one line, keeps the style's own hint.
    if (room <= 0 || item.fontMetrics.horizontalAdvance(item.text) <= room)
        return single; // fits on one line
    // The rectangle's height of 1 << 20 leaves the wrapped height effectively unbounded, so only
    // room limits the lines.
    const QRect wrapped = item.fontMetrics.boundingRect(QRect(0, 0, room, 1 << 20),
                                                        Qt::TextWordWrap | Qt::AlignLeft, item.text);
    return {single.width(),
            std::max(single.height(), wrapped.height() + single.height() - item.fontMetrics.height())};
}
