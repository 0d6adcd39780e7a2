#pragma once

#include "cdr/cdr_record.h"
#include "cdr/segmented_vector.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <functional>
#include <vector>

class CdrStore;

// The calls list (lsvCallReport): every row's sixteen texts kept in UTF-8
// text blocks, each cell ended by a NUL, with one start position per row, and
// row numbers that give the shown order once the list is sorted. Large lists
// stay small and fast: no item objects, sorting moves only row numbers, and
// appending a row never moves the rows already held.
class CallsListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Cells = CdrCells;

    explicit CallsListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Appends one row at the end without resetting the list.
    void append(const CdrRecord& record);
    void clear();
    // Replaces the rows with the store's table CDR; false when it cannot be read
    // (rows read until then stay).
    bool loadFrom(CdrStore& store);

    int total() const { return int(m_rowStart.size()); }
    QString cell(int row, int column) const;
    CdrRecord record(int row) const;
    // The cells of every row in the shown order, as stored (UTF-8).
    void forEachRow(const std::function<void(const Cells&)>& visit) const;
    int sortColumn() const { return m_sortColumn; }
    Qt::SortOrder sortOrder() const { return m_sortOrder; }
    qsizetype bytesHeld() const;

    // Loading in bulk: beginBulk, addRow for each row, endBulk.
    void beginBulk();
    void addRow(const Cells& cells);
    void addRowTexts(const std::array<QString, CdrRecord::kColumns>& texts);
    void endBulk();

private:
    Cells cellsOf(int storageRow) const;
    QByteArrayView cellOf(int storageRow, int column) const;
    void store(const Cells& cells);
    int storageRow(int shownRow) const;
    void clearRows();

    // Text blocks are never grown past their first size, so a row's position stays valid.
    static constexpr qsizetype kBlockBytes = 1 << 20;
    std::vector<QByteArray> m_blocks;
    // Per row: block number in the high 32 bits, offset in the block in the low 32 bits.
    SegmentedVector<quint64> m_rowStart;
    // Shown row -> stored row; empty while the list is in stored order.
    SegmentedVector<int> m_order;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};
