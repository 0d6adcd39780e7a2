/*
 * A Qt table model over a fixed array of kRows entries for one DELA table, with the limited or
 * unlimited layout chosen by its Kind. A row is filled when its trimmed number is not empty.
 * entries, findNumber and firstEmptyRow walk from row 0 and stop at the first empty row, while
 * filledCount counts all of them. appendRead fills rows in order from a cursor that clear resets
 * to 0. setEntry, replaceAll and removeRow write rows directly and report them through emitRows.
 */
#include "dela_table.h"

#include "config_lines.h"

#include <algorithm>

DelaTable::DelaTable(Kind kind, QObject* parent) : QAbstractTableModel(parent), m_kind(kind) {}

int DelaTable::rowCount(const QModelIndex& parent) const {
    // Every row is listed, empty ones included, so the view always shows a full-size grid.
    return parent.isValid() ? 0 : kRows;
}

int DelaTable::columnCount(const QModelIndex& parent) const {
    if (parent.isValid())
        return 0;
    return m_kind == Kind::Limited ? 5 : 6;
}

QVariant DelaTable::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Entry& e = m_rows[std::size_t(index.row())];
    // Column 4 shows the waiting time in the limited table but the text "delete" in the unlimited
    // one, and column 5 shows "update". The select column returns nothing.
    switch (index.column()) {
    case RowNumber:
        return QString::number(index.row() + 1);
    case Number:
        return e.number;
    case Extension:
        return e.extension;
    case 4:
        return m_kind == Kind::Limited ? e.waitingTime : QStringLiteral("delete");
    case 5:
        return QStringLiteral("update");
    default:
        return {};
    }
}

QVariant DelaTable::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList limited{"#", "select", "OUT/IN number", "Extention Number", "Waiting time"};
    static const QStringList unlimited{"#",      "select", "OUT/IN number", "Extention Number",
                                       "delete", "update"};
    return (m_kind == Kind::Limited ? limited : unlimited).value(section);
}

Qt::ItemFlags DelaTable::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only the unlimited table's extension cells can be edited.
    if (m_kind == Kind::Unlimited && index.column() == Extension)
        f |= Qt::ItemIsEditable;
    return f;
}

bool DelaTable::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Taken as typed: "update" and "Write " check it and say what is wrong.
    const QString text = value.toString();
    m_rows[std::size_t(index.row())].extension = text;
    emit dataChanged(index, index);
    return true;
}

void DelaTable::sort(int column, Qt::SortOrder order) {
    // Only the filled rows take part; the empty ones stay behind them, so no
    // gap ends the table early.
    std::vector<Entry> rows;
    rows.reserve(std::size_t(kRows));
    std::vector<Entry> empties;
    for (const Entry& e : m_rows)
        (e.number.trimmed().isEmpty() ? empties : rows).push_back(e);
    const auto key = [column](const Entry& e) -> const QString& {
        if (column == Extension)
            return e.extension;
        if (column == WaitingTime)
            return e.waitingTime;
        return e.number;
    };
    // Waiting times are compared as numbers, so ascending gives "9" before "10", where a text
    // comparison gives "10" first. Text that is not a number counts as 0.
    const bool numeric = column == WaitingTime;
    std::stable_sort(rows.begin(), rows.end(), [&](const Entry& a, const Entry& b) {
        const bool less = numeric ? key(a).toLongLong() < key(b).toLongLong() : key(a) < key(b);
        const bool greater = numeric ? key(b).toLongLong() < key(a).toLongLong() : key(b) < key(a);
        // Both directions use a strict comparison, so stable_sort keeps equal keys in their
        // previous order.
        return order == Qt::AscendingOrder ? less : greater;
    });
    emit layoutAboutToBeChanged();
    std::size_t i = 0;
    for (const Entry& e : rows)
        m_rows[i++] = e;
    for (const Entry& e : empties)
        m_rows[i++] = e;
    emit layoutChanged();
}

void DelaTable::setEntry(int row, const Entry& entry) {
    if (row < 0 || row >= kRows)
        return;
    m_rows[std::size_t(row)] = entry;
    emitRows(row, row);
}

bool DelaTable::isFilled(int row) const {
    // Rows outside the table count as empty, which ends every loop that walks until an empty row
    // at kRows.
    return row >= 0 && row < kRows && !m_rows[std::size_t(row)].number.trimmed().isEmpty();
}

std::vector<DelaTable::Entry> DelaTable::entries() const {
    std::vector<Entry> list;
    for (int row = 0; isFilled(row); ++row)
        list.push_back(m_rows[std::size_t(row)]);
    return list;
}

int DelaTable::filledCount() const {
    int count = 0;
    for (const Entry& e : m_rows)
        if (!e.number.trimmed().isEmpty())
            ++count;
    return count;
}

int DelaTable::firstEmptyRow() const {
    int row = 0;
    while (isFilled(row))
        ++row;
    return row;
}

int DelaTable::findNumber(const QString& number) const {
    int found = -1;
    const QString wanted = number.trimmed();
    for (int row = 0; isFilled(row); ++row)
        if (m_rows[std::size_t(row)].number.trimmed() == wanted)
            found = row;
    return found;
}

void DelaTable::clear() {
    // Resets the read cursor, so the next appendRead fills row 0.
    m_fillRow = 0;
    m_rows.fill(Entry{});
    emitRows(0, kRows - 1);
}

bool DelaTable::appendRead(const Entry& entry) {
    // Once the cursor passes the last row, the entry is dropped and false is returned.
    if (m_fillRow < 0 || m_fillRow >= kRows)
        return false;
    m_rows[std::size_t(m_fillRow)] = entry;
    emitRows(m_fillRow, m_fillRow);
    ++m_fillRow;
    return true;
}

void DelaTable::removeRow(int row) {
    if (row < 0 || row >= kRows)
        return;
    int last = row;
    for (int i = row; i < kRows - 1; ++i) {
        last = i;
        // Each following row moves up one until the first empty row. With rows 0 to 4 filled,
        // removing row 2 moves rows 3 and 4 up, clears row 4 and reports rows 2 to 4.
        if (!isFilled(i + 1)) {
            m_rows[std::size_t(i)] = Entry{};
            emitRows(row, last);
            return;
        }
        m_rows[std::size_t(i)] = m_rows[std::size_t(i + 1)];
    }
    // The table was full to its end: the last row is now free.
    m_rows[std::size_t(kRows - 1)] = Entry{};
    emitRows(row, kRows - 1);
}

void DelaTable::replaceAll(const std::vector<Entry>& entries) {
    // The read cursor is left where it was; only clear resets it.
    m_rows.fill(Entry{});
    const std::size_t count = std::min(entries.size(), std::size_t(kRows));
    std::copy_n(entries.begin(), count, m_rows.begin());
    emitRows(0, kRows - 1);
}

void DelaTable::emitRows(int first, int last) {
    // The change covers every column of the rows, so the row-number and button cells are redrawn
    // too.
    emit dataChanged(index(first, 0), index(last, columnCount() - 1));
}
