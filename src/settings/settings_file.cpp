#include "settings_file.h"

#include <QFile>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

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

} // namespace

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {
    read(m_path, m_sections);
}

QString SettingsFile::path() const {
    return m_path;
}

QString SettingsFile::get(const QString& section, const QString& key) const {
    for (const Section& s : m_sections) {
        if (s.name != section)
            continue;
        for (const auto& [k, v] : s.values)
            if (k == key)
                return v;
        return QString();
    }
    return QString();
}

bool SettingsFile::set(const QString& section, const QString& key, const QString& value) {
    Sections sections;
    const Found found = read(m_path, sections);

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

    if (!write(m_path, sections, found == Found::Unusable))
        return false;
    m_sections = std::move(sections);
    return true;
}

// Fills sections from the file. Anything that is not the expected layout makes the whole file Unusable (and
// sections empty): a partly understood file would otherwise lose its other part on the next write. Text
// between the elements and attributes other than name and key are ignored. When a section or key appears
// twice, the first one counts.
SettingsFile::Found SettingsFile::read(const QString& path, Sections& sections) {
    sections.clear();
    QFile file(path);
    if (!file.exists())
        return Found::Nothing;
    if (!file.open(QIODevice::ReadOnly))
        return Found::Unusable;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Found::Unusable;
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

bool SettingsFile::write(const QString& path, const Sections& sections, bool keepOldAsBad) {
    for (const Section& s : sections) {
        if (!fitsInXml(s.name))
            return false;
        for (const auto& [key, value] : s.values)
            if (!fitsInXml(key) || !fitsInXml(value))
                return false;
    }

    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QXmlStreamWriter xml(&out);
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
    if (xml.hasError()) {
        out.cancelWriting();
        return false;
    }

    // The file that could not be read moves aside only now that its replacement is complete. Only the latest
    // unreadable file is kept: an older .bad was already replaced by a good file once. Renaming (not copying)
    // works even when the file itself is not readable. Should the commit still fail, the original stays in
    // .bad and the missing file reads as empty, as the unreadable one did.
    if (keepOldAsBad) {
        const QString bad = path + QStringLiteral(".bad");
        if ((QFile::exists(bad) && !QFile::remove(bad)) || !QFile::rename(path, bad)) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}
