#include "calls_list_model.h"

#include "cdr/cdr_store.h"

#include <QSqlQuery>
#include <algorithm>
#include <cstring>
#include <string_view>

CallsListModel::CallsListModel(QObject* parent) : QAbstractTableModel(parent) {}

int CallsListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_order.size());
}

int CallsListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : CdrRecord::kColumns;
}

QByteArrayView CallsListModel::cellOf(int storageRow, int column) const {
    const char* p = m_text.constData() + m_rowStart[std::size_t(storageRow)];
    for (int c = 0; c < column; ++c)
        p += std::strlen(p) + 1;
    return QByteArrayView(p, qsizetype(std::strlen(p)));
}

CallsListModel::Cells CallsListModel::cellsOf(int storageRow) const {
    Cells cells;
    const char* p = m_text.constData() + m_rowStart[std::size_t(storageRow)];
    for (auto& cell : cells) {
        const qsizetype n = qsizetype(std::strlen(p));
        cell = QByteArrayView(p, n);
        p += n + 1;
    }
    return cells;
}

QVariant CallsListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_order.size()) || index.column() >= CdrRecord::kColumns ||
        role != Qt::DisplayRole)
        return {};
    return QString::fromUtf8(cellOf(m_order[std::size_t(index.row())], index.column()));
}

QVariant CallsListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= CdrRecord::kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    return CdrRecord::headers()[std::size_t(section)];
}

QString CallsListModel::cell(int row, int column) const {
    return QString::fromUtf8(cellOf(m_order[std::size_t(row)], column));
}

CdrRecord CallsListModel::record(int row) const {
    CdrRecord r;
    const Cells cells = cellsOf(m_order[std::size_t(row)]);
    for (int c = 0; c < CdrRecord::kColumns; ++c)
        r[c] = QString::fromUtf8(cells[std::size_t(c)]);
    return r;
}

void CallsListModel::forEachRow(const std::function<void(const Cells&)>& visit) const {
    for (int row : m_order)
        visit(cellsOf(row));
}

qsizetype CallsListModel::bytesHeld() const {
    return m_text.capacity() + qsizetype(m_rowStart.capacity() * sizeof(qint64)) +
           qsizetype(m_order.capacity() * sizeof(int));
}

void CallsListModel::store(const Cells& cells) {
    m_rowStart.push_back(m_text.size());
    for (const QByteArrayView& cell : cells) {
        // A NUL ends a cell; one inside a value becomes a space.
        const qsizetype at = m_text.size();
        m_text.append(cell.data(), cell.size());
        if (cell.contains('\0'))
            std::replace(m_text.begin() + at, m_text.end(), '\0', ' ');
        m_text.append('\0');
    }
    m_order.push_back(int(m_rowStart.size() - 1));
}

void CallsListModel::append(const CdrRecord& record) {
    std::array<QByteArray, CdrRecord::kColumns> utf8;
    Cells cells;
    for (int c = 0; c < CdrRecord::kColumns; ++c) {
        utf8[std::size_t(c)] = record[c].toUtf8();
        cells[std::size_t(c)] = utf8[std::size_t(c)];
    }
    const int row = int(m_order.size());
    beginInsertRows({}, row, row);
    store(cells);
    endInsertRows();
}

void CallsListModel::clear() {
    beginResetModel();
    m_text = QByteArray();
    m_rowStart = {};
    m_order = {};
    endResetModel();
}

void CallsListModel::beginBulk() {
    beginResetModel();
    m_text.clear();
    m_rowStart.clear();
    m_order.clear();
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
    m_sortColumn = -1;
    endResetModel();
}

bool CallsListModel::loadFrom(CdrStore& store) {
    beginBulk();
    const bool ok = store.forEachCells([this](const Cells& cells) { addRow(cells); });
    m_text.squeeze();
    endBulk();
    return ok;
}

void CallsListModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= CdrRecord::kColumns)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRowOf;
    if (!before.isEmpty())
        oldRowOf = m_order;
    // Text order of the cells, byte by byte (code point order of their UTF-8).
    std::vector<std::string_view> keys(m_rowStart.size());
    for (std::size_t r = 0; r < keys.size(); ++r) {
        const QByteArrayView cell = cellOf(int(r), column);
        keys[r] = std::string_view(cell.data(), std::size_t(cell.size()));
    }
    if (order == Qt::AscendingOrder)
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&keys](int a, int b) { return keys[std::size_t(a)] < keys[std::size_t(b)]; });
    else
        std::stable_sort(m_order.begin(), m_order.end(),
                         [&keys](int a, int b) { return keys[std::size_t(b)] < keys[std::size_t(a)]; });
    if (!before.isEmpty()) {
        std::vector<int> newRowOf(m_order.size());
        for (std::size_t i = 0; i < m_order.size(); ++i)
            newRowOf[std::size_t(m_order[i])] = int(i);
        QModelIndexList after;
        for (const QModelIndex& index : before)
            after << this->index(newRowOf[std::size_t(oldRowOf[std::size_t(index.row())])], index.column());
        changePersistentIndexList(before, after);
    }
    m_sortColumn = column;
    m_sortOrder = order;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
