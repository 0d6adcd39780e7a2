#pragma once

#include "write_journal_store.h"

#include <QAbstractTableModel>
#include <deque>

// The write journal as a table, newest entry first: time, gateway, address,
// caption, line and outcome. A filter picks one gateway and/or one outcome; the
// newest kShownRows matching entries are shown. Entries noted or settled while
// the table is shown appear at once.
class JournalTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        TimeColumn,
        GatewayColumn,
        AddressColumn,
        CaptionColumn,
        LineColumn,
        OutcomeColumn,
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

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // The rows or the matching count changed.
    void countChanged();

private:
    bool matches(const JournalEntry& entry) const;
    void added(const JournalEntry& entry);
    void changed(qint64 id, int failure, int outcome);

    WriteJournalStore& m_store;
    JournalFilter m_filter;
    std::deque<JournalEntry> m_rows;
    qint64 m_matching = 0;
    bool m_readOk = true;
};
