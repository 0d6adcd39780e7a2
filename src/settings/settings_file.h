#pragma once

#include <QString>
#include <memory>

// One settings file: open it, get and set text values by section and key. A missing or unreadable file reads
// as empty.
//
// The parsed file is kept in memory, one document per path for the whole process, shared by every
// SettingsFile on that path: a value set through one object is what every other object gets at once. An
// object is one batch of changes: its sets are written together, once, through QSaveFile when the object is
// destroyed or commit() is called. Keep an object for one operation, not for the life of a window. Opening
// and committing check the file's size, times and bytes; the file is parsed again only when something outside
// this process changed it, and a commit applies its changes on top of such an outside change.
//
// Layout on disk (the start script seeds files in this form):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <settings>
//    <section name="IPConfig">
//     <value key="LastCon">1</value>
//    </section>
//   </settings>
//
// Sections and keys compare exactly as stored (case-sensitive). A file that exists but cannot be read, is
// larger than kMaxFileSize, or whose content is not in the layout above, reads as empty (it is never read
// whole when too large); the first commit moves it aside as "<path>.bad" (or "<path>.bad1", "<path>.bad2"...
// when older ones are there: none is overwritten) before the new file takes its place, so nothing the
// operator had is destroyed unseen. A file that cannot be read or saved is reported once through
// SettingsNotifier::problem(); its values stay in memory for the rest of the run and every later commit
// tries again.
class SettingsFile {
public:
    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

    explicit SettingsFile(QString path); // opens = reads the file now, or reuses what is in memory
    ~SettingsFile();                     // commits
    SettingsFile(const SettingsFile&) = default;
    SettingsFile& operator=(const SettingsFile&) = default;

    // The stored text; "" when the file, section or key is missing.
    QString get(const QString& section, const QString& key) const;
    // Stores value under section and key, both created when missing; written at the end of the batch.
    // False, and nothing changes, when a text holds characters an XML file cannot carry (such as NUL or
    // other control characters besides tab, line feed and carriage return).
    bool set(const QString& section, const QString& key, const QString& value);
    QString path() const;

    // Writes what this object changed, together with anything else not yet in the file. True when the file
    // holds every value (also when there was nothing to write), false when the write failed.
    bool commit();

    // A console that opened its data folder read-only (another console writes it): values set are kept
    // in memory for the run and no settings file is ever written.
    static void setReadOnly(bool readOnly);
    static bool isReadOnly();

    struct Document; // the shared parsed file, private to the .cpp

private:
    QString m_path;
    std::shared_ptr<Document> m_doc;
    bool m_changed = false;
};
