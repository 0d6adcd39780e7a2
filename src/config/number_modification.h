#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>

// The number-modification table: eight lines of digits the gateway ignores
// and adds. Columns 0 "#", 1 "Ignored Digits", 2 "Added Digits"; rows 0..7
// are lines 1..8. Cells hold at most four characters.
class NumberModification : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int kLines = 8;
    static constexpr int kMaxCellText = 4;
    enum Column { Line, Ignored, Added };

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Takes any text: the write refuses one longer than a cell or holding "," or a
    // control character, with a message naming the line.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // line 1..8; column Ignored or Added.
    QString cell(int line, int column) const;
    void setLine(int line, const QString& ignored, const QString& added);
    void clear();

    // The grid's current row, set to 1 before a read.
    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row) { m_currentRow = row; }

private:
    std::array<std::array<QString, 2>, kLines> m_cells;
    int m_currentRow = 1;
};
