#pragma once

#include <QList>
#include <QString>
#include <utility>

// One settings file: open it, get and set text values by section and key. A missing or unreadable file reads
// as empty. Every set() rewrites the whole file atomically (QSaveFile), so the value is there for the next
// open.
//
// Layout on disk (the start script seeds files in this form):
//   <?xml version="1.0" encoding="UTF-8"?>
//   <settings>
//    <section name="IPConfig">
//     <value key="LastCon">1</value>
//    </section>
//   </settings>
//
// Sections and keys compare exactly as stored (case-sensitive). A file that exists but cannot be read, or
// whose content is not in the layout above, reads as empty; the first set() moves it aside as "<path>.bad"
// (replacing an older .bad) before the new file takes its place, so nothing the operator had is destroyed
// unseen.
class SettingsFile {
public:
    explicit SettingsFile(QString path); // opens = reads the file now
    // The stored text; "" when the file, section or key is missing.
    QString get(const QString& section, const QString& key) const;
    // Stores value under section and key, both created when missing. The file is read again first, so values
    // written meanwhile by another instance are kept. False when the write failed (the file is then
    // unchanged, and so is what get() returns), also when a text holds characters an XML file cannot carry
    // (such as NUL or other control characters besides tab, line feed and carriage return).
    bool set(const QString& section, const QString& key, const QString& value);
    QString path() const;

private:
    struct Section {
        QString name;
        QList<std::pair<QString, QString>> values; // key, value, in file order
    };
    using Sections = QList<Section>;
    enum class Found { Nothing, Settings, Unusable };

    static Found read(const QString& path, Sections& sections);
    static bool write(const QString& path, const Sections& sections, bool keepOldAsBad);

    QString m_path;
    Sections m_sections;
};
