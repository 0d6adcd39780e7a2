#include "settings_file.h"

#include "bad_file.h"
#include "settings_notifier.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <utility>

namespace {

const QString kRootElement = QStringLiteral("settings");
const QString kSectionElement = QStringLiteral("section");
const QString kValueElement = QStringLiteral("value");
const QString kNameAttribute = QStringLiteral("name");
const QString kKeyAttribute = QStringLiteral("key");

// XML 1.0 can carry tab, line feed, carriage return and everything from U+0020 on, except the surrogate block
// (unless paired) and U+FFFE/U+FFFF. Not even a character reference can stand for the others.
bool fitsInXml(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20) {
            if (c != u'\t' && c != u'\n' && c != u'\r')
                return false;
        } else if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !text[i + 1].isLowSurrogate())
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c) || c == 0xFFFE || c == 0xFFFF) {
            return false;
        }
    }
    return true;
}

// A reader turns every carriage return of element text into a line feed unless it is written as a character
// reference, so the carriage returns of a value go out as "&#13;".
void writeValueText(QXmlStreamWriter& xml, const QString& text) {
    qsizetype start = 0;
    for (;;) {
        const qsizetype cr = text.indexOf(QLatin1Char('\r'), start);
        if (cr < 0)
            break;
        xml.writeCharacters(text.mid(start, cr - start));
        xml.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    xml.writeCharacters(text.mid(start));
}

struct Section {
    QString name;
    QList<std::pair<QString, QString>> values; // key, value, in file order
};
using Sections = QList<Section>;

// What the file on disk holds.
enum class Found { Nothing, Settings, Unusable, TooLarge };

// The file as last read or written; an outside change shows in its size or one of its times.
struct Stamp {
    bool exists = false;
    qint64 size = -1;
    QDateTime modified;
    QDateTime changed;
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    return {true, info.size(), info.lastModified(), info.metadataChangeTime()};
}

const QString* lookup(const Sections& sections, const QString& section, const QString& key) {
    for (const Section& s : sections) {
        if (s.name != section)
            continue;
        for (const auto& [k, v] : s.values)
            if (k == key)
                return &v;
        return nullptr;
    }
    return nullptr;
}

void store(Sections& sections, const QString& section, const QString& key, const QString& value) {
    auto s =
        std::find_if(sections.begin(), sections.end(), [&](const Section& it) { return it.name == section; });
    if (s == sections.end())
        s = sections.insert(sections.end(), Section{section, {}});
    auto v =
        std::find_if(s->values.begin(), s->values.end(), [&](const auto& it) { return it.first == key; });
    if (v == s->values.end())
        s->values.append({key, value});
    else
        v->second = value;
}

// Fills sections from the file. Anything that is not the expected layout makes the whole file Unusable (and
// sections empty): a partly understood file would otherwise lose its other part on the next write. Text
// between the elements and attributes other than name and key are ignored. When a section or key appears
// twice, the first one counts. A file beyond the size limit is not even opened. hash: of the bytes read.
Found read(const QString& path, Sections& sections, size_t& hash) {
    sections.clear();
    hash = 0;
    const QFileInfo info(path);
    if (!info.exists())
        return Found::Nothing;
    if (info.isDir())
        return Found::Unusable;
    if (info.size() > SettingsFile::kMaxFileSize)
        return Found::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Found::Unusable;
    // Bounded even when the file grew since, or is a device without a size.
    const QByteArray data = file.read(SettingsFile::kMaxFileSize + 1);
    if (file.error() != QFileDevice::NoError)
        return Found::Unusable;
    if (data.size() > SettingsFile::kMaxFileSize)
        return Found::TooLarge;
    hash = qHash(data);
    // An empty file holds nothing worth keeping aside.
    if (data.trimmed().isEmpty())
        return Found::Nothing;

    const auto unusable = [&sections] {
        sections.clear();
        return Found::Unusable;
    };
    QXmlStreamReader xml(data);
    if (!xml.readNextStartElement() || xml.name() != kRootElement)
        return unusable();
    while (xml.readNextStartElement()) {
        if (xml.name() != kSectionElement || !xml.attributes().hasAttribute(kNameAttribute))
            return unusable();
        const QString name = xml.attributes().value(kNameAttribute).toString();
        auto s = std::find_if(sections.begin(), sections.end(),
                              [&](const Section& it) { return it.name == name; });
        if (s == sections.end())
            s = sections.insert(sections.end(), Section{name, {}});
        while (xml.readNextStartElement()) {
            if (xml.name() != kValueElement || !xml.attributes().hasAttribute(kKeyAttribute))
                return unusable();
            const QString key = xml.attributes().value(kKeyAttribute).toString();
            const QString value = xml.readElementText(QXmlStreamReader::ErrorOnUnexpectedElement);
            if (xml.hasError())
                return unusable();
            const bool known = std::any_of(s->values.cbegin(), s->values.cend(),
                                           [&](const auto& it) { return it.first == key; });
            if (!known)
                s->values.append({key, value});
        }
        if (xml.hasError())
            return unusable();
    }
    // Whatever follows the root element must still be well-formed (comments, white space).
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return unusable();
    return Found::Settings;
}

// Whether the file still holds the bytes that had this hash.
bool holdsBytes(const QString& path, size_t hash) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.read(SettingsFile::kMaxFileSize + 1);
    return file.error() == QFileDevice::NoError && qHash(data) == hash;
}

bool writeXml(QByteArray* out, const Sections& sections) {
    QXmlStreamWriter xml(out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(kRootElement);
    for (const Section& s : sections) {
        xml.writeStartElement(kSectionElement);
        xml.writeAttribute(kNameAttribute, s.name);
        for (const auto& [key, value] : s.values) {
            xml.writeStartElement(kValueElement);
            xml.writeAttribute(kKeyAttribute, key);
            writeValueText(xml, value);
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return !xml.hasError();
}

QString problemText(const QString& path, Found found, const QString& keptAs, bool saved) {
    const QString file = QDir::toNativeSeparators(path);
    const QString lastsUntilEnd = QStringLiteral(" Settings changed now last only until the program ends.");
    QString text;
    if (found == Found::TooLarge)
        text = QStringLiteral("The settings file \"%1\" is larger than 4 MB and was not read.").arg(file);
    else if (found == Found::Unusable)
        text = QStringLiteral("The settings file \"%1\" could not be read.").arg(file);
    else
        return QStringLiteral("The settings file \"%1\" could not be saved.").arg(file) + lastsUntilEnd;
    if (keptAs.isEmpty())
        return text + QStringLiteral(" It could not be replaced either.") + lastsUntilEnd;
    text += QStringLiteral(" It was kept as \"%1\"").arg(QDir::toNativeSeparators(keptAs));
    if (saved)
        return text + QStringLiteral(" and a new file was started.");
    return text + QStringLiteral(", but no new file could be saved.") + lastsUntilEnd;
}

} // namespace

struct SettingsFile::Document {
    struct Change {
        QString section, key, value;
    };

    Sections sections;
    Found found = Found::Nothing;
    Stamp stamp;
    size_t hash = 0; // of the bytes last read or written, when found is Settings
    bool loaded = false;
    QList<Change> pending; // set, not yet in the file, in order
    bool told = false;     // the operator has heard of this file's trouble

    // Reads the file again. Values set but not yet written stay on top of what it holds now. A file that
    // turned unreadable after it was read keeps its last content here, to be written back in its place.
    void reload(const QString& path) {
        stamp = stampOf(path);
        Sections fresh;
        found = read(path, fresh, hash);
        if (!loaded || found == Found::Settings || found == Found::Nothing)
            sections = std::move(fresh);
        loaded = true;
        for (const Change& c : std::as_const(pending))
            store(sections, c.section, c.key, c.value);
    }

    // Whether something outside this process changed the file since it was read or written here. The times
    // and size answer for most changes; a rewrite of the same size within the file system's time step shows
    // only in the content.
    bool changedOnDisk(const QString& path) const {
        if (!loaded || stampOf(path) != stamp)
            return true;
        return found == Found::Settings && !holdsBytes(path, hash);
    }
};

namespace {

// One document per file for the whole process.
std::shared_ptr<SettingsFile::Document> documentFor(const QString& path) {
    static QHash<QString, std::shared_ptr<SettingsFile::Document>> documents;
    std::shared_ptr<SettingsFile::Document>& doc = documents[QFileInfo(path).absoluteFilePath()];
    if (!doc)
        doc = std::make_shared<SettingsFile::Document>();
    if (doc->changedOnDisk(path))
        doc->reload(path);
    return doc;
}

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)), m_doc(documentFor(m_path)) {}

SettingsFile::~SettingsFile() {
    commit();
}

QString SettingsFile::path() const {
    return m_path;
}

QString SettingsFile::get(const QString& section, const QString& key) const {
    const QString* value = lookup(m_doc->sections, section, key);
    return value ? *value : QString();
}

bool SettingsFile::set(const QString& section, const QString& key, const QString& value) {
    if (!fitsInXml(section) || !fitsInXml(key) || !fitsInXml(value))
        return false;
    const QString* now = lookup(m_doc->sections, section, key);
    if (now && *now == value)
        return true;
    store(m_doc->sections, section, key, value);
    m_doc->pending.append({section, key, value});
    m_changed = true;
    return true;
}

namespace {
bool s_readOnly = false;
} // namespace

void SettingsFile::setReadOnly(bool readOnly) {
    s_readOnly = readOnly;
}

bool SettingsFile::isReadOnly() {
    return s_readOnly;
}

bool SettingsFile::commit() {
    Document& doc = *m_doc;
    if (!m_changed || doc.pending.isEmpty())
        return doc.pending.isEmpty() || s_readOnly;
    if (s_readOnly) {
        m_changed = false;
        return true;
    }
    m_changed = false;
    // Whatever another program wrote since the file was read stays; the changes go on top.
    if (doc.changedOnDisk(m_path))
        doc.reload(m_path);

    const Found before = doc.found;
    const bool unreadable = before == Found::Unusable || before == Found::TooLarge;
    // A file that could not be read moves aside first: QSaveFile does not replace what it may not write, nor
    // a folder. Renaming (not copying) works even when the file itself is not readable. Should the new file
    // fail, the old one goes back where it was.
    QString keptAs;
    if (unreadable)
        keptAs = badfile::keepAside(m_path);
    bool saved = false;
    if (!unreadable || !keptAs.isEmpty()) {
        QByteArray bytes;
        QSaveFile out(m_path);
        saved = writeXml(&bytes, doc.sections) && out.open(QIODevice::WriteOnly) &&
                out.write(bytes) == bytes.size() && out.commit();
        if (saved)
            doc.hash = qHash(bytes);
        if (!saved && !keptAs.isEmpty() && QDir().rename(keptAs, m_path))
            keptAs.clear();
    }

    doc.stamp = stampOf(m_path);
    if (saved) {
        doc.pending.clear();
        doc.found = Found::Settings;
    } else if (!keptAs.isEmpty()) {
        doc.found = Found::Nothing;
    }
    const bool tell = !keptAs.isEmpty() || (!saved && !doc.told);
    doc.told = !saved;
    if (saved)
        emit SettingsNotifier::instance().saved(m_path);
    if (tell)
        emit SettingsNotifier::instance().problem(m_path, problemText(m_path, before, keptAs, saved));
    return saved;
}
