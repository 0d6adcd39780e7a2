/*
 * Reads a gateway's groups file of fixed 37-byte Latin-1 records into GroupsTables, drops rows the
 * tree cannot place, and encodes rows back into records. load checks the size, cuts records with
 * the field spans below, then runs usableRows. Only a non-empty result replaces the working table,
 * and with commit it is also copied into the saved one. GroupMembers answers from the saved table.
 */
#include "groups_tables.h"

#include "model/node_keys.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

namespace {

struct FieldSpan {
    int offset;
    int width;
};
// The five spans tile the record without gaps: 4 + 2 + 8 + 15 + 8 = 37 bytes, matching
// kRecordLength.
constexpr FieldSpan kKind{0, 4};
constexpr FieldSpan kGroup{4, 2};
constexpr FieldSpan kKey{6, 8};
constexpr FieldSpan kCaption{14, 15};
constexpr FieldSpan kParent{29, 8};

QString fieldOf(const char* record, FieldSpan span) {
    return QString::fromLatin1(record + span.offset, span.width);
}

QString trimmedEnd(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.left(end);
}

QString trimmedBoth(const QString& text) {
    qsizetype begin = 0;
    while (begin < text.size() && text.at(begin) == QLatin1Char(' '))
        ++begin;
    return trimmedEnd(text.mid(begin));
}

// A group row names its group by key and number alike; every other row is a port or a SIM.
// Keys go into the lines sent to the gateway, so one of any other shape is never taken.
bool hasWellFormedKey(const GroupEntry& row) {
    if (row.kind == QLatin1String("GRP"))
        return nodekeys::isGroupNodeKey(row.key) && row.groupNumber == QStringView(row.key).sliced(3);
    return nodekeys::isPortNodeKey(row.key) || nodekeys::isSimNodeKey(row.key);
}

void put(QByteArray& record, FieldSpan span, const QString& value) {
    // A value longer than its span is cut; a shorter one overwrites only its own bytes and leaves
    // the record's padding spaces after it.
    const QByteArray bytes = value.toLatin1().left(span.width);
    record.replace(span.offset, bytes.size(), bytes);
}

} // namespace

GroupsTable GroupsTables::parseRecords(const QByteArray& bytes) {
    GroupsTable rows;
    // Integer division drops a partial tail: 80 bytes give two records, and the last 6 bytes are
    // ignored.
    const qsizetype count = bytes.size() / kRecordLength;
    rows.reserve(std::size_t(count));
    for (qsizetype i = 0; i < count; ++i) {
        const char* record = bytes.constData() + i * kRecordLength;
        GroupEntry row;
        row.groupNumber = fieldOf(record, kGroup);
        // Key and kind lose spaces on both sides, parent and caption lose only trailing ones, and
        // the group number stays as stored.
        row.key = trimmedBoth(fieldOf(record, kKey));
        row.kind = trimmedBoth(fieldOf(record, kKind));
        row.parentKey = trimmedEnd(fieldOf(record, kParent));
        row.caption = trimmedEnd(fieldOf(record, kCaption));
        rows.push_back(std::move(row));
    }
    return rows;
}

GroupsTable GroupsTables::usableRows(const GroupsTable& rows) {
    // Group rows may stand anywhere; every other parent must be a group's
    // ports node or a row placed before.
    QSet<QString> parents;
    // Collecting every group's ports node first lets member rows come before their group row in
    // the file.
    for (const GroupEntry& row : rows)
        if (row.kind == QLatin1String("GRP") && hasWellFormedKey(row))
            parents.insert(QStringLiteral("PRT") + row.groupNumber);
    GroupsTable usable;
    usable.reserve(rows.size());
    QSet<QString> keys;
    for (const GroupEntry& row : rows) {
        // The first row with a key wins; later rows repeating it are dropped.
        if (!hasWellFormedKey(row) || keys.contains(row.key))
            continue;
        const bool isGroup = row.kind == QLatin1String("GRP");
        if (!isGroup && !row.parentKey.isEmpty() && !parents.contains(row.parentKey) &&
            !keys.contains(row.parentKey))
            continue;
        keys.insert(row.key);
        usable.push_back(row);
    }
    return usable;
}

QByteArray GroupsTables::encodeRecord(const GroupEntry& row) {
    QByteArray record(kRecordLength, ' ');
    put(record, kKind, row.kind);
    put(record, kGroup, row.groupNumber);
    put(record, kKey, row.key);
    put(record, kCaption, row.caption);
    put(record, kParent, row.parentKey);
    return record;
}

GroupsTables::LoadResult GroupsTables::load(const QString& path, bool commit) {
    m_lastResult = [&] {
        const QFileInfo info(path);
        if (!info.exists() || !info.isFile())
            return LoadResult::Missing;
        if (info.size() > kMaxFileBytes)
            return LoadResult::TooLarge;
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return LoadResult::Unreadable;
        // Reading at most one byte past the limit catches a file that grew after the size check.
        const QByteArray bytes = file.read(kMaxFileBytes + 1);
        if (bytes.size() > kMaxFileBytes)
            return LoadResult::TooLarge;
        GroupsTable rows = usableRows(parseRecords(bytes));
        // An empty result leaves both tables as they were.
        if (rows.empty())
            return LoadResult::Empty;
        m_working = std::move(rows);
        if (commit)
            m_saved = m_working;
        return LoadResult::Loaded;
    }();
    return m_lastResult;
}

bool GroupsTables::LoadGroupsFile(const QString& path, bool commit) {
    return load(path, commit) == LoadResult::Loaded;
}

QStringList GroupsTables::GroupMembers(const QString& parentKey) const {
    QStringList members;
    // Without this check, an empty parent would match every root row.
    if (parentKey.isEmpty())
        return members;
    for (const GroupEntry& row : m_saved)
        if (row.parentKey == parentKey)
            members << row.key;
    return members;
}
