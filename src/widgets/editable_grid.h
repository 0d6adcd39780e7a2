#pragma once

#include <QTableView>
#include <vector>

// A grid of typed columns over any QAbstractTableModel: text cells edited in
// place (through the model's setData, which may refuse), check-box cells, and
// button cells that raise cellButtonClicked. Clicking a header asks the model
// to sort by that column when sorting is on.
class EditableGrid : public QTableView {
    Q_OBJECT
    Q_PROPERTY(int currentRow READ currentRow WRITE setCurrentRow)
public:
    struct Column {
        enum class Kind { Text, Check, Button };
        Kind kind = Kind::Text;
        int width = 100;
        bool hidden = false;
        int maxLength = 0; // text cells: most characters an editor takes, 0 = no limit
    };

    explicit EditableGrid(QWidget* parent = nullptr);

    // The grid's index when several grids share one handler (ucDELA(0), ucDELA(1)).
    void setGridIndex(int index) { m_gridIndex = index; }
    int gridIndex() const { return m_gridIndex; }

    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return m_columns; }
    Column::Kind kindOf(int column) const;
    int maxLengthOf(int column) const;

    // Per-grid editing switch: when off no cell opens an editor.
    void setEditingEnabled(bool enabled);
    bool editingEnabled() const { return m_editing; }
    void setSortOnHeaderClick(bool enabled) { m_sortOnHeader = enabled; }

    int currentRow() const;
    void setCurrentRow(int row);
    QString cellText(int row, int column) const;

    // Presses the button cell at (row, column) as a click would.
    void pressButton(int row, int column);

signals:
    void cellButtonClicked(int grid, int row, int column);
    void cellEntered(int row, int column);

private:
    void onHeaderClicked(int section);

    std::vector<Column> m_columns;
    int m_gridIndex = 0;
    bool m_editing = true;
    bool m_sortOnHeader = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
