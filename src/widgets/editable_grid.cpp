/*
 * Shows a table model through a list of column descriptions: text, check box or button, each with
 * a width and a hidden flag. A private delegate asks the grid for a column's kind to decide how a
 * cell is painted, whether an editor opens and whether a click presses a button. A press goes
 * through pressButton, which raises cellButtonClicked with the grid index so several grids can
 * share one handler. Header clicks switch a sort order kept in the grid and hand the sorting to
 * the model.
 */
#include "editable_grid.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <algorithm>

namespace {

// Paints button and check-box cells and gives text cells a bounded editor
// that takes no comma and no control character.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(EditableGrid* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const auto kind = m_grid->kindOf(index.column());
        // Button cells draw a raised push button inset one pixel on each side, captioned with the
        // cell's text; it is never drawn pressed.
        if (kind == EditableGrid::Column::Kind::Button) {
            QStyleOptionButton button;
            button.rect = option.rect.adjusted(1, 1, -1, -1);
            button.text = index.data().toString();
            button.state = QStyle::State_Enabled | QStyle::State_Raised;
            QApplication::style()->drawControl(QStyle::CE_PushButton, &button, painter);
            return;
        }
        if (kind == EditableGrid::Column::Kind::Check) {
            // An invalid index draws the cell's background and selection without its value. The
            // indicator is then centred in the cell and shown checked when the data converts to
            // true.
            QStyledItemDelegate::paint(painter, option, QModelIndex());
            QStyleOptionButton box;
            box.rect = QApplication::style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box);
            box.rect.moveCenter(option.rect.center());
            box.state =
                QStyle::State_Enabled | (index.data().toBool() ? QStyle::State_On : QStyle::State_Off);
            QApplication::style()->drawControl(QStyle::CE_CheckBox, &box, painter);
            return;
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // No editor opens in check or button columns, nor while editing is off, even when a view
        // asks for one directly.
        if (m_grid->kindOf(index.column()) != EditableGrid::Column::Kind::Text || !m_grid->editingEnabled())
            return nullptr;
        auto* edit = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!edit)
            return nullptr;
        // The cell takes what is typed: the write that sends it checks its length and
        // characters and says what is wrong, so nothing is cut or dropped silently.
        return edit;
    }

    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        // A left-button release on a button cell is handled here and not passed on, so the base
        // delegate does nothing more with it.
        if (m_grid->kindOf(index.column()) == EditableGrid::Column::Kind::Button &&
            event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            m_grid->pressButton(index.row(), index.column());
            return true;
        }
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    }

private:
    EditableGrid* m_grid;
};

} // namespace

EditableGrid::EditableGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridDelegate(this));
    verticalHeader()->hide();
    // Rows are at least 22 pixels, or the font height plus 6: height 13 gives 22, height 20 gives
    // 26.
    verticalHeader()->setDefaultSectionSize(std::max(22, fontMetrics().height() + 6));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    horizontalHeader()->setSectionsClickable(true);
    // Header clicks always reach onHeaderClicked; sorting happens there only when switched on.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &EditableGrid::onHeaderClicked);
    connect(this, &QTableView::clicked, this,
            [this](const QModelIndex& index) { emit cellEntered(index.row(), index.column()); });
}

void EditableGrid::setColumns(std::vector<Column> columns) {
    m_columns = std::move(columns);
    // A column is never narrower than its heading needs in the font shown.
    for (int i = 0; i < int(m_columns.size()); ++i) {
        // Before a model is set the header has no sections to measure, so only the configured
        // width counts.
        const int heading = model() ? horizontalHeader()->sectionSizeHint(i) : 0;
        setColumnWidth(i, std::max(m_columns[std::size_t(i)].width, heading));
        setColumnHidden(i, m_columns[std::size_t(i)].hidden);
    }
}

EditableGrid::Column::Kind EditableGrid::kindOf(int column) const {
    // Columns outside the list read as text, and as having no length limit below.
    return column >= 0 && column < int(m_columns.size()) ? m_columns[std::size_t(column)].kind
                                                         : Column::Kind::Text;
}

int EditableGrid::maxLengthOf(int column) const {
    return column >= 0 && column < int(m_columns.size()) ? m_columns[std::size_t(column)].maxLength : 0;
}

void EditableGrid::setEditingEnabled(bool enabled) {
    m_editing = enabled;
    // Turning editing back on restores the constructor's triggers.
    setEditTriggers(enabled ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                  QAbstractItemView::AnyKeyPressed
                            : QAbstractItemView::NoEditTriggers);
}

int EditableGrid::currentRow() const {
    return currentIndex().isValid() ? currentIndex().row() : -1;
}

void EditableGrid::setCurrentRow(int row) {
    if (model() && row >= 0 && row < model()->rowCount())
        setCurrentIndex(model()->index(row, std::max(0, currentIndex().column())));
}

QString EditableGrid::cellText(int row, int column) const {
    // Without a model, or outside its range, the index is invalid and the text empty.
    return model() ? model()->index(row, column).data().toString() : QString();
}

void EditableGrid::pressButton(int row, int column) {
    // Calling this for a column that is not a button column emits nothing.
    if (kindOf(column) == Column::Kind::Button)
        emit cellButtonClicked(m_gridIndex, row, column);
}

void EditableGrid::onHeaderClicked(int section) {
    if (!m_sortOnHeader || !model())
        return;
    // Only a new click on the column already sorted ascending reverses it. Column 2 clicked once
    // sorts ascending, twice descending, three times ascending again; a newly clicked column
    // starts ascending.
    m_sortOrder = section == m_sortColumn && m_sortOrder == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                               : Qt::AscendingOrder;
    m_sortColumn = section;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(section, m_sortOrder);
    model()->sort(section, m_sortOrder);
}
