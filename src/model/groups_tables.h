#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// One row of a groups table: a group, a port or a SIM and the node it hangs under.
struct GroupEntry {
    QString kind;        // "GRP", "SIM", or the port's module type (possibly empty)
    QString groupNumber; // "01".."32" for a group, kept as stored (spaces included)
    QString key;         // node key: GRP03, MOD12, SIM121 ...
    QString caption;     // shown in the tree
    QString parentKey;   // PRT03, MOD12 ... or empty for a root row

    bool operator==(const GroupEntry&) const = default;
};

using GroupsTable = std::vector<GroupEntry>;

// The working and the saved groups tables of the connected gateway, and the
// reader of its groups file (fixed 37-byte Latin-1 records, no header).
//
// The working table is what the tree shows; the saved table is the group
// membership that group writes use. They differ only where the tree moved a
// grouped port that is not GSM to the root.
class GroupsTables {
public:
    static constexpr int kRecordLength = 37;
    // A gateway has two ports; even a generous file stays far below this.
    static constexpr qint64 kMaxFileBytes = 1024 * 1024;

    enum class LoadResult {
        Loaded,     // rows taken into the working table
        Missing,    // no file at the path: nothing changed
        Empty,      // no usable row: nothing changed, the default layout applies
        TooLarge,   // refused unread: nothing changed
        Unreadable, // could not be opened: nothing changed
    };

    GroupsTable& working() { return m_working; }
    const GroupsTable& working() const { return m_working; }
    const GroupsTable& saved() const { return m_saved; }
    void commit() { m_saved = m_working; }

    // Reads the groups file at path into the working table; with commit the
    // saved table becomes a copy of it. True when rows were taken.
    bool LoadGroupsFile(const QString& path, bool commit);
    LoadResult load(const QString& path, bool commit);
    LoadResult lastLoadResult() const { return m_lastResult; }

    // Keys of the saved rows whose parent key is parentKey, in table order.
    QStringList GroupMembers(const QString& parentKey) const;

    // The records of a file's bytes: whole records only (a trailing part
    // record is ignored), fields cut and trimmed as stored.
    static GroupsTable parseRecords(const QByteArray& bytes);
    // Drops rows the tree cannot place: a key that is not a well-formed node
    // key (a group row: GRP and its own number; any other row: a port or SIM
    // key), a repeated key, a parent that no group row and no earlier row creates.
    static GroupsTable usableRows(const GroupsTable& rows);
    // One record's bytes (fields padded with spaces, cut to their width).
    static QByteArray encodeRecord(const GroupEntry& row);

private:
    GroupsTable m_working;
    GroupsTable m_saved;
    LoadResult m_lastResult = LoadResult::Missing;
};
