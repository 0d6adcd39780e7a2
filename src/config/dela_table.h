#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

// One of the gateway's two DELA tables as the page's grid shows it: 259 rows,
// the filled ones first. Columns: 0 "#", 1 "select" (hidden), 2 "OUT/IN
// number", 3 "Extention Number", then 4 "Waiting time" (limited) or 4
// "delete" and 5 "update" (unlimited, button cells).
class DelaTable : public QAbstractTableModel {
    Q_OBJECT
public:
    enum class Kind { Limited, Unlimited };
    enum Column { RowNumber, Select, Number, Extension, WaitingTime, Delete = 4, Update = 5 };
    static constexpr int kRows = 259;
    static constexpr int kMaxCellText = 50;

    struct Entry {
        QString number;
        QString extension;
        QString waitingTime; // limited entries only
        bool operator==(const Entry&) const = default;
    };

    explicit DelaTable(Kind kind, QObject* parent = nullptr);

    Kind kind() const { return m_kind; }

    // QAbstractTableModel: rows 0..258 are the grid's rows 1..259.
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Only the unlimited extension is edited here. It takes any text: the
    // line that sends it refuses one that cannot go into a command line, or
    // longer than a cell, with a message.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Sorts the filled rows by a column; the empty rows stay after them.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    const Entry& entry(int row) const { return m_rows[std::size_t(row)]; }
    void setEntry(int row, const Entry& entry);
    // A row is filled when its trimmed number is not empty.
    bool isFilled(int row) const;
    // The entries from row 0 up to the first row that is not filled.
    std::vector<Entry> entries() const;
    int filledCount() const;
    // Index of the first row that is not filled; kRows when the table is full.
    int firstEmptyRow() const;
    // The last filled row (before the first empty one) whose trimmed number is number; -1 when none.
    int findNumber(const QString& number) const;

    // Empties every row and sets the fill row to 0.
    void clear();
    // A read starts filling at row 0.
    void beginRead() { m_fillRow = 0; }
    int fillRow() const { return m_fillRow; }
    // Puts an answered entry in the fill row and moves on; false when the table is full.
    bool appendRead(const Entry& entry);
    // Removes a row: the rows below move up one and the last row becomes empty.
    void removeRow(int row);
    // Replaces the whole table (an import).
    void replaceAll(const std::vector<Entry>& entries);

private:
    void emitRows(int first, int last);

    Kind m_kind;
    std::array<Entry, kRows> m_rows;
    int m_fillRow = 0;
};
