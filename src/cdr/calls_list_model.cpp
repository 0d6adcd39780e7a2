/*
 * Holds call records for a table view, keeping every cell as NUL-terminated UTF-8 inside large
 * byte blocks rather than as QStrings. store appends a row's cells to the last block and records
 * where the row starts: the block index in the high 32 bits and the byte offset in the low 32.
 * cellOf and cellsOf walk the NULs from that start. Once sort has filled m_order, it maps shown
 * rows to stored rows; while it is empty, rows show in stored order. Rows arrive one at a time
 * through append, or in bulk between beginBulk and endBulk, which wrap a model reset.
 */
#include "calls_list_model.h"

#include "cdr/cdr_store.h"

#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <string_view>

CallsListModel::CallsListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CallsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : total();
}

int CallsListModel::storageRow(int shownRow) const {
    // An empty m_order means the model is unsorted, so shown and stored rows are the same.
    return m_order.empty() ? shownRow : m_order[std::size_t(shownRow)];
}

int CallsListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CdrRecord::kColumns;
}

namespace {
// The first eight bytes of a cell as a number that orders like them (shorter cells padded with 0).
quint64 prefixOf(QByteArrayView cell) {
    quint64 prefix = 0;
    for (qsizetype i = 0; i < 8; ++i)
        prefix = (prefix << 8) | (i < cell.size() ? quint8(cell[i]) : 0u);
    return prefix;
}

const char* rowText(const std::vector<QByteArray>& blocks, quint64 start) {
    return blocks[std::size_t(start >> 32)].constData() + (start & 0xffffffffu);
}
} // namespace

QByteArrayView CallsListModel::cellOf(int storageRow, int column) const {
    const char* p = rowText(m_blocks, m_rowStart[std::size_t(storageRow)]);
    // Reaching a column means scanning every cell before it in the row, so the cost grows with the
    // column.
    for (int c = 0; c < column; ++c)
        p += std::strlen(p) + 1;
    return QByteArrayView(p, qsizetype(std::strlen(p)));
}

CallsListModel::Cells CallsListModel::cellsOf(int storageRow) const {
    Cells cells;
    const char* p = rowText(m_blocks, m_rowStart[std::size_t(storageRow)]);
    for (auto& cell : cells) {
        const qsizetype n = qsizetype(std::strlen(p));
        cell = QByteArrayView(p, n);
        p += n + 1;
    }
    return cells;
}

QVariant CallsListModel::data(const QModelIndex& index, int role) const {
    // The tip holds the whole text of a cell too narrow for it.
    if (!index.isValid() || index.row() >= total() || index.column() >= CdrRecord::kColumns ||
        (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    // The tooltip and the display text are the same full cell text.
    return QString::fromUtf8(cellOf(storageRow(index.row()), index.column()));
}

QVariant CallsListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= CdrRecord::kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return CdrRecord::headers()[std::size_t(section)];
}

QString CallsListModel::cell(int row, int column) const {
    return QString::fromUtf8(cellOf(storageRow(row), column));
}

CdrRecord CallsListModel::record(int row) const {
    CdrRecord r;
    const Cells cells = cellsOf(storageRow(row));
    for (int c = 0; c < CdrRecord::kColumns; ++c)
        r[c] = QString::fromUtf8(cells[std::size_t(c)]);
    return r;
}

void CallsListModel::forEachRow(const std::function<void(const Cells&)>& visit) const {
    for (int row = 0; row < total(); ++row)
        visit(cellsOf(storageRow(row)));
}

qsizetype CallsListModel::bytesHeld() const {
    qsizetype bytes = 0;
    for (const QByteArray& block : m_blocks)
        bytes += block.capacity();
    // Capacity is counted rather than size, so space reserved in a block but not yet filled counts
    // as held.
    return bytes + qsizetype(m_rowStart.bytesHeld() + m_order.bytesHeld());
}

void CallsListModel::store(const Cells& cells) {
    qsizetype rowBytes = 0;
    for (const QByteArrayView& cell : cells)
        rowBytes += cell.size() + 1;
    // A new block is started when the row would not fit in the last block's reserved capacity, so
    // a row never spans two blocks. A row larger than kBlockBytes gets a block of exactly its
    // size.
    if (m_blocks.empty() || m_blocks.back().size() + rowBytes > m_blocks.back().capacity()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(kBlockBytes, rowBytes));
    }
    QByteArray& text = m_blocks.back();
    // The row's start is recorded before its bytes are appended, so it points at the row's first
    // cell.
    m_rowStart.push_back(quint64(m_blocks.size() - 1) << 32 | quint64(text.size()));
    for (const QByteArrayView& cell : cells) {
        // A NUL ends a cell; one inside a value becomes a space.
        const qsizetype at = text.size();
        text.append(cell.data(), cell.size());
        if (cell.contains('\0'))
            std::replace(text.begin() + at, text.end(), '\0', ' ');
        text.append('\0');
    }
    // After a sort, a new row is added at the end of the shown order rather than in its sorted
    // place; while unsorted, m_order stays empty.
    if (!m_order.empty())
        m_order.push_back(int(m_rowStart.size() - 1));
}

void CallsListModel::append(const CdrRecord& record) {
    // The UTF-8 arrays keep the bytes alive while the views in cells point into them during store.
    std::array<QByteArray, CdrRecord::kColumns> utf8;
    Cells cells;
    for (int c = 0; c < CdrRecord::kColumns; ++c) {
        utf8[std::size_t(c)] = record[c].toUtf8();
        cells[std::size_t(c)] = utf8[std::size_t(c)];
    }
    const int row = total();
    beginInsertRows({}, row, row);
    store(cells);
    endInsertRows();
}

void CallsListModel::clearRows() {
    m_blocks.clear();
    m_rowStart.clear();
    m_order.clear();
}

void CallsListModel::clear() {
    beginResetModel();
    clearRows();
    endResetModel();
}

// beginBulk opens a reset that only endBulk closes; rows added in between send no insert signals.
void CallsListModel::beginBulk() {
    beginResetModel();
    clearRows();
}

void CallsListModel::addRow(const Cells& cells) {
    store(cells);
}

void CallsListModel::addRowTexts(const std::array<QString, CdrRecord::kColumns>& texts) {
    std::array<QByteArray, CdrRecord::kColumns> utf8;
    Cells cells;
    for (int c = 0; c < CdrRecord::kColumns; ++c) {
        utf8[std::size_t(c)] = texts[std::size_t(c)].toUtf8();
        cells[std::size_t(c)] = utf8[std::size_t(c)];
    }
    store(cells);
}

void CallsListModel::endBulk() {
    // No sort column applies after a bulk load, because clearRows emptied m_order and the rows
    // show in stored order.
    m_sortColumn = -1;
    endResetModel();
}

bool CallsListModel::loadFrom(CdrStore& store) {
    beginBulk();
    const bool ok = store.forEachCells([this](const Cells& cells) { addRow(cells); });
    // endBulk runs even when reading fails, so the reset always closes; any rows read before the
    // failure stay.
    endBulk();
    return ok;
}

void CallsListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= CdrRecord::kColumns)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes are collected before reordering so they can be moved to the rows' new
    // positions.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> shown(m_rowStart.size());
    for (std::size_t row = 0; row < shown.size(); ++row)
        shown[row] = storageRow(int(row));
    std::vector<int> oldRowOf;
    if (!before.isEmpty())
        oldRowOf = shown;
    // Text order of the cells, byte by byte (code point order of their UTF-8). Each row is sorted
    // by its cell's first eight bytes held beside it, so most comparisons touch no text at all.
    // The cell itself is held too, so rows whose prefixes tie (times of one day) compare their rest at once.
    struct Key {
        quint64 prefix;
        std::string_view cell;
        int row;
    };
    std::vector<Key> keys(shown.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const QByteArrayView cell = cellOf(shown[i], column);
        keys[i] = {prefixOf(cell), std::string_view(cell.data(), std::size_t(cell.size())), shown[i]};
    }
    // The prefixes decide most comparisons. Only when the first eight bytes are equal and both
    // cells run past them is the rest of the text compared.
    const auto lessThan = [](const Key& a, const Key& b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        // Cells hold no NUL, so equal prefixes of cells shorter than eight bytes are equal cells.
        if ((a.prefix & 0xff) == 0 && (b.prefix & 0xff) == 0)
            return false;
        return a.cell.substr(std::min<std::size_t>(8, a.cell.size())) <
               b.cell.substr(std::min<std::size_t>(8, b.cell.size()));
    };
    // The stable sort keeps tied rows in their previous shown order. For descending order the
    // arguments are swapped rather than the result reversed, so ties keep that order too.
    if (order == Qt::AscendingOrder)
        std::stable_sort(keys.begin(), keys.end(), lessThan);
    else
        std::stable_sort(keys.begin(), keys.end(),
                         [&lessThan](const Key& a, const Key& b) { return lessThan(b, a); });
    for (std::size_t i = 0; i < keys.size(); ++i)
        shown[i] = keys[i].row;
    m_order.assign(shown);
    if (!before.isEmpty()) {
        // newRowOf maps a stored row to its new shown row; an old shown row goes through oldRowOf
        // to its stored row, then through newRowOf to where it now appears.
        std::vector<int> newRowOf(shown.size());
        for (std::size_t i = 0; i < shown.size(); ++i)
            newRowOf[std::size_t(shown[i])] = int(i);
        QModelIndexList after;
        for (const QModelIndex& index : before)
            after << this->index(newRowOf[std::size_t(oldRowOf[std::size_t(index.row())])], index.column());
        changePersistentIndexList(before, after);
    }
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
