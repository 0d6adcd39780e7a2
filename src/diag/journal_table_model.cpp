/*
 * Presents the write journal store as a table model of at most kShownRows entries that pass the
 * filter, newest first. reload reads the store afresh and resets the model. added and changed
 * follow the store's signals to insert or patch rows without a full read, except that an outcome
 * change under an outcome filter forces a reload. m_matching counts every matching entry, shown or
 * not, and countChanged follows every change to the rows or that count. exportTable reads without
 * the row limit and formats cells through the same text function the view uses.
 */
#include "journal_table_model.h"

#include <QColor>
#include <QDateTime>
#include <limits>

JournalTableModel::JournalTableModel(WriteJournalStore& store, QObject* parent)
    : QAbstractTableModel(parent), m_store(store) {
    connect(&m_store, &WriteJournalStore::entryAdded, this, &JournalTableModel::added);
    connect(&m_store, &WriteJournalStore::entryChanged, this, &JournalTableModel::changed);
}

void JournalTableModel::setFilter(const JournalFilter& filter) {
    m_filter = filter;
    reload();
}

void JournalTableModel::reload() {
    beginResetModel();
    bool ok = false;
    const std::vector<JournalEntry> read = m_store.entries(m_filter, kShownRows, &ok);
    m_rows.assign(read.begin(), read.end());
    m_readOk = ok;
    // A failed read counts 0. Otherwise the count is never below the number of rows held, even if
    // the store's count comes out smaller.
    m_matching = ok ? std::max<qint64>(m_store.count(m_filter), qint64(m_rows.size())) : 0;
    endResetModel();
    emit countChanged();
}

void JournalTableModel::setDateOrder(datedisplay::DateOrder order) {
    m_dateOrder = order;
    // Only the time column's text depends on the date order, so only that column is signalled; an
    // empty table has no index range to signal.
    if (!m_rows.empty())
        emit dataChanged(index(0, TimeColumn), index(rowCount() - 1, TimeColumn));
}

std::vector<QStringList> JournalTableModel::exportTable(QString* error) {
    bool ok = false;
    // The int maximum as the limit reads every matching entry, not only the kShownRows the view
    // holds.
    const std::vector<JournalEntry> entries = m_store.entries(m_filter, std::numeric_limits<int>::max(), &ok);
    std::vector<QStringList> rows;
    if (!ok) {
        if (error)
            *error = m_store.lastError();
        return rows;
    }
    rows.reserve(entries.size() + 1);
    QStringList header;
    // The header row comes from headerData, so the CSV's columns carry the view's names in the
    // view's order.
    for (int column = 0; column < ColumnCount; ++column)
        header << headerData(column, Qt::Horizontal).toString();
    rows.push_back(header);
    for (const JournalEntry& entry : entries) {
        QStringList row;
        for (int column = 0; column < ColumnCount; ++column)
            row << text(entry, column);
        rows.push_back(row);
    }
    return rows;
}

void JournalTableModel::added(const JournalEntry& entry) {
    if (!m_filter.admits(entry))
        return;
    // New entries go in at row 0 because the table is newest first. Past the limit the oldest rows
    // are removed, e.g. a 5001st row drops the row at index 5000.
    beginInsertRows(QModelIndex(), 0, 0);
    m_rows.push_front(entry);
    endInsertRows();
    if (int(m_rows.size()) > kShownRows) {
        beginRemoveRows(QModelIndex(), kShownRows, int(m_rows.size()) - 1);
        m_rows.resize(kShownRows);
        endRemoveRows();
    }
    // The matching count rises even when a row was just trimmed, since it counts entries beyond
    // those shown.
    ++m_matching;
    emit countChanged();
}

void JournalTableModel::changed(qint64 id, int failure, int outcome) {
    // Under an outcome filter the entry may join or leave the table: read it again.
    if (m_filter.outcome) {
        reload();
        return;
    }
    // Without an outcome filter an entry's membership cannot change, so it is patched in place; an
    // id not among the held rows is ignored.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].id != id)
            continue;
        m_rows[row].failure = failure;
        m_rows[row].outcome = outcome;
        emit dataChanged(index(int(row), 0), index(int(row), ColumnCount - 1));
        return;
    }
}

QString JournalTableModel::outcomeShown(const JournalEntry& entry) const {
    const QString failure = WriteJournalStore::failureText(entry.failure);
    QString text;
    // An entry without an outcome reads as waiting only while the store still lists it as waiting.
    // A non-zero failure means it waits for the operator rather than the gateway.
    if (entry.outcome != 0)
        text = WriteJournalStore::outcomeText(entry.outcome);
    else if (m_store.isWaiting(entry.id))
        text = entry.failure ? QStringLiteral("waiting for the operator")
                             : QStringLiteral("waiting for the gateway");
    else
        text = WriteJournalStore::outcomeText(0);
    // Refused and no answer speak for themselves; the other outcomes of a failed line say how it failed.
    const bool sayFailure = !failure.isEmpty() && entry.outcome != int(WriteJournal::Outcome::Refused) &&
                            entry.outcome != int(WriteJournal::Outcome::NoAnswer);
    return sayFailure ? text + QStringLiteral(" (") + failure + QLatin1Char(')') : text;
}

QString JournalTableModel::text(const JournalEntry& entry, int column) const {
    switch (Column(column)) {
    case TimeColumn:
        return QDateTime::fromMSecsSinceEpoch(entry.timeMs)
            .toString(datedisplay::dayFormat(m_dateOrder) + QStringLiteral(" HH:mm:ss.zzz"));
    case GatewayColumn:
        return entry.esn.isEmpty() ? QStringLiteral("(no ESN)") : entry.esn;
    case AddressColumn:
        return entry.address;
    case CaptionColumn:
        return entry.caption;
    case LineColumn:
        return entry.line;
    case OutcomeColumn:
        return outcomeShown(entry);
    case ColumnCount:
        break;
    }
    return QString();
}

int JournalTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int JournalTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant JournalTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const JournalEntry& entry = m_rows[std::size_t(index.row())];
    if (role == OutcomeRole)
        return entry.outcome;
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return text(entry, index.column());
    // Only the outcome column is coloured: one colour for Confirmed, one shared by the failed
    // outcomes, one for Ignored, and a fallback for 0 or any other code.
    if (role == Qt::ForegroundRole && index.column() == OutcomeColumn) {
        switch (WriteJournal::Outcome(entry.outcome)) {
        case WriteJournal::Outcome::Confirmed:
            return QColor(0, 110, 0);
        case WriteJournal::Outcome::Refused:
        case WriteJournal::Outcome::NoAnswer:
        case WriteJournal::Outcome::Aborted:
        case WriteJournal::Outcome::Disconnected:
        case WriteJournal::Outcome::Replaced:
            return QColor(170, 0, 0);
        case WriteJournal::Outcome::Ignored:
            return QColor(150, 90, 0);
        }
        return QColor(120, 120, 120);
    }
    return {};
}

QVariant JournalTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const headers[ColumnCount] = {"Time",    "Gateway", "Address",
                                                     "Caption", "Outcome", "Line"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(headers[section]) : QVariant();
}
