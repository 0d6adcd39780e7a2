#pragma once

#include "settings/date_display.h"
#include "write_journal_store.h"

#include <QAbstractTableModel>
#include <QStringList>
#include <deque>
#include <vector>

// The write journal as a table, newest entry first: time, gateway, address,
// caption, outcome and line. A filter picks one gateway and/or one outcome; the
// newest kShownRows matching entries are shown. Entries noted or settled while
// the table is shown appear at once. Times are written in the console's date order.
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        GatewayColumn,
        AddressColumn,
        CaptionColumn,
        OutcomeColumn,
        LineColumn, // last: the one text that can be longer than the window
        ColumnCount
    };
    // The entry's outcome code (0: none) under this role, for every column.
    static constexpr int OutcomeRole = Qt::UserRole + 1;
    static constexpr int kShownRows = 5000;

    explicit JournalTableModel(WriteJournalStore& store, QObject* parent = nullptr);

    void setFilter(const JournalFilter& filter);
    const JournalFilter& filter() const { return m_filter; }
    // Reads the journal again.
    void reload();
    // Whether the last reload could read the file; the reason when not.
    bool readOk() const { return m_readOk; }
    QString problem() const { return m_readOk ? QString() : m_store.lastError(); }
    // Entries matching the filter, shown or not.
    qint64 matchingCount() const { return m_matching; }
    const JournalEntry& entryAt(int row) const { return m_rows.at(std::size_t(row)); }
    QStringList gateways() { return m_store.gateways(); }
    // The text the outcome column shows for an entry.
    QString outcomeShown(const JournalEntry& entry) const;
    void setDateOrder(datedisplay::DateOrder order);
    // Every entry matching the filter, not only those shown, newest first, as the table writes them,
    // after the line of column headers; empty (and the reason in *error) when the journal cannot be read.
    std::vector<QStringList> exportTable(QString* error = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows or the matching count changed.
    void countChanged();

private:
    QString text(const JournalEntry& entry, int column) const;
    void added(const JournalEntry& entry);
    void changed(qint64 id, int failure, int outcome);

    WriteJournalStore& m_store;
    JournalFilter m_filter;
    std::deque<JournalEntry> m_rows;
    qint64 m_matching = 0;
    bool m_readOk = true;
    datedisplay::DateOrder m_dateOrder = datedisplay::DateOrder::YearFirst;
};
