/*
 * Holds the number-modification table as a Qt table model with a fixed grid of kLines rows. Column
 * Line is computed from the row number, and the two text columns live in m_cells. Views edit
 * single cells through setData, while other code reads and fills whole lines by 1-based line
 * number through cell and setLine, and clear empties every line. Each change emits dataChanged so
 * that attached views repaint.
 */
#include "number_modification.h"

#include "config_lines.h"

int NumberModification::rowCount(const QModelIndex& parent) const {
    // The table is flat: only the invisible root has rows, so a child index reports none.
    return parent.isValid() ? 0 : kLines;
}

int NumberModification::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant NumberModification::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Line numbers are 1-based, so row 0 shows "1".
    if (index.column() == Line)
        return QString::number(index.row() + 1);
    // Columns 1 and 2 map to m_cells slots 0 and 1, hence the minus one.
    return m_cells[std::size_t(index.row())][std::size_t(index.column() - 1)];
}

QVariant NumberModification::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList headers{"#", "Ignored Digits", "Added Digits"};
    return headers.value(section);
}

Qt::ItemFlags NumberModification::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() != Line)
        f |= Qt::ItemIsEditable;
    return f;
}

bool NumberModification::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || index.column() == Line)
        return false;
    // Taken as typed; the write checks it (length, comma, control characters).
    const QString text = value.toString();
    m_cells[std::size_t(index.row())][std::size_t(index.column() - 1)] = text;
    emit dataChanged(index, index);
    return true;
}

QString NumberModification::cell(int line, int column) const {
    if (line < 1 || line > kLines || column < Ignored || column > Added)
        return {};
    return m_cells[std::size_t(line - 1)][std::size_t(column - 1)];
}

void NumberModification::setLine(int line, const QString& ignored, const QString& added) {
    if (line < 1 || line > kLines)
        return;
    // The signal spans only the two text columns of that row, because the Line column never
    // changes.
    m_cells[std::size_t(line - 1)] = {ignored, added};
    emit dataChanged(index(line - 1, Ignored), index(line - 1, Added));
}

void NumberModification::clear() {
    for (auto& row : m_cells)
        row = {};
    // The range runs from column 0 of the first row to Added of the last, so attached views
    // refresh the whole grid.
    emit dataChanged(index(0, 0), index(kLines - 1, Added));
}
