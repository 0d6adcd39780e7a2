/*
 * Writes rows of call records to a file as CSV or XML, or copies a live database file unchanged
 * except for its journal-mode bytes. writeFile opens a QSaveFile, picks the format and commits
 * only when every byte went out. The CSV and XML writers pull rows from a RowSource callback and
 * push bytes through a 1 MiB Writer buffer, which keeps the first write failure and refuses
 * everything after it. unusedName finds a free output path.
 */
#include "cdr_export.h"

#include "model/csv_table.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstring>
#include <utility>

namespace cdrexport {

namespace {

constexpr qsizetype kFlushBytes = 1 << 20;

// Collects output in one large block and hands it to the device when full.
class Writer {
public:
    explicit Writer(QIODevice& out) : m_out(out), m_buffer(kFlushBytes, Qt::Uninitialized) {}
    void add(const char* data, qsizetype n) {
        // An empty value may come without any storage (a null pointer), which memcpy must never see.
        if (n <= 0)
            return;
        // Example: with 1 MiB buffered and a 3 MiB value, the buffer is flushed first and the
        // value then goes straight to the device.
        if (m_used + n > m_buffer.size() && !flush())
            return;
        if (n > m_buffer.size()) {
            m_ok = m_out.write(data, n) == n;
            return;
        }
        std::memcpy(m_buffer.data() + m_used, data, std::size_t(n));
        m_used += n;
    }
    void add(QByteArrayView bytes) { add(bytes.data(), bytes.size()); }
    void add(char c) {
        if (m_used == m_buffer.size() && !flush())
            return;
        m_buffer.data()[m_used++] = c;
    }
    // m_used is reset even after a failed write, so the buffer stays usable while m_ok remains
    // false and every later add returns early.
    bool flush() {
        if (m_ok && m_used > 0 && m_out.write(m_buffer.constData(), m_used) != m_used)
            m_ok = false;
        m_used = 0;
        return m_ok;
    }

private:
    QIODevice& m_out;
    QByteArray m_buffer;
    qsizetype m_used = 0;
    bool m_ok = true;
};

// Bytes that must be escaped in XML text.
constexpr std::array<bool, 256> kXmlSpecial = [] {
    std::array<bool, 256> table{};
    for (int c = 0; c < 0x20; ++c)
        table[std::size_t(c)] = c != '\t';
    // Quotes are left as they are: values are only written as element text, never inside
    // attributes.
    for (unsigned char c : {'&', '<', '>'})
        table[c] = true;
    return table;
}();

void addCsvValue(Writer& w, QByteArrayView value) {
    csvtable::addValue(w, value);
}

void addXmlText(Writer& w, QByteArrayView value) {
    const char* data = value.data();
    qsizetype plainFrom = 0;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(data[i]);
        if (!kXmlSpecial[c])
            continue;
        const char* replacement;
        switch (c) {
        case '&':
            replacement = "&amp;";
            break;
        case '<':
            replacement = "&lt;";
            break;
        case '>':
            replacement = "&gt;";
            break;
        case '\r':
            replacement = "&#13;";
            break;
        case '\n':
            replacement = "&#10;";
            break;
        default:
            // Other control characters may not appear in XML 1.0 at all.
            replacement = "\xEF\xBF\xBD";
        }
        // The plain run before the special byte goes out unchanged, then its replacement. Plain
        // text is copied in runs, not byte by byte.
        w.add(data + plainFrom, i - plainFrom);
        w.add(QByteArrayView(replacement));
        plainFrom = i + 1;
    }
    // Writes the plain tail after the last special byte, or the whole value when it had none.
    w.add(data + plainFrom, value.size() - plainFrom);
}

bool isNameChar(QChar c, bool first) {
    if (c.isLetter() || c == u'_')
        return true;
    return !first && (c.isDigit() || c == u'-' || c == u'.');
}

} // namespace

const std::array<QString, CdrRecord::kColumns>& xmlNames() {
    // Built once on first use. Each header is trimmed, loses its first backslash and has its
    // spaces turned into underscores.
    static const std::array<QString, CdrRecord::kColumns> names = [] {
        std::array<QString, CdrRecord::kColumns> result;
        for (int i = 0; i < CdrRecord::kColumns; ++i) {
            QString name = CdrRecord::headers()[std::size_t(i)].trimmed();
            const qsizetype slash = name.indexOf(u'\\');
            if (slash >= 0)
                name.remove(slash, 1);
            result[std::size_t(i)] = name.replace(u' ', u'_');
        }
        return result;
    }();
    return names;
}

QString xmlRootName(const QString& text) {
    QString name;
    // Characters that cannot start a name are dropped until a letter or underscore is kept.
    // Example: "1 my-cdr" gives "my-cdr".
    for (QChar c : text)
        if (isNameChar(c, name.isEmpty()))
            name += c;
    // Text with no usable character still yields a valid root element.
    return name.isEmpty() ? QStringLiteral("CDR") : name;
}

bool writeCsv(QIODevice& out, const RowSource& rows, bool withHeader, qint64* rowCount) {
    Writer w(out);
    if (withHeader) {
        for (const QString& header : CdrRecord::headers())
            addCsvValue(w, header.toUtf8());
        w.add(QByteArrayView("\r\n"));
    }
    qint64 n = 0;
    // rows reports whether reading succeeded. The row count is stored even when it did not, so a
    // caller sees how far the export got.
    const bool read = rows([&](const Cells& cells) {
        for (const QByteArrayView& value : cells)
            addCsvValue(w, value);
        w.add(QByteArrayView("\r\n"));
        ++n;
    });
    if (rowCount)
        *rowCount = n;
    return read && w.flush();
}

bool writeXml(QIODevice& out, const RowSource& rows, const QString& root, qint64* rowCount) {
    Writer w(out);
    const QByteArray rootName = root.toUtf8();
    std::array<QByteArray, CdrRecord::kColumns> open, close;
    for (int i = 0; i < CdrRecord::kColumns; ++i) {
        const QByteArray name = xmlNames()[std::size_t(i)].toUtf8();
        // Tags are built once per column here instead of once per row.
        open[std::size_t(i)] = "               <" + name + " > ";
        close[std::size_t(i)] = " </" + name + ">\r\n";
    }
    w.add(QByteArrayView("<?xml version=\"1.0\"?>\r\n"));
    w.add(QByteArrayView("<" + rootName + ">\r\n"));
    qint64 n = 0;
    // Each row must hold at least CdrRecord::kColumns cells, since cells is indexed up to that
    // count.
    const bool read = rows([&](const Cells& cells) {
        // Records are numbered from 1 in element names such as RECORD_1 and RECORD_2.
        const QByteArray number = QByteArray::number(++n);
        w.add(QByteArrayView("          <RECORD_"));
        w.add(number);
        w.add(QByteArrayView(">\r\n"));
        for (int i = 0; i < CdrRecord::kColumns; ++i) {
            w.add(open[std::size_t(i)]);
            addXmlText(w, cells[std::size_t(i)]);
            w.add(close[std::size_t(i)]);
        }
        w.add(QByteArrayView("          </RECORD_"));
        w.add(number);
        w.add(QByteArrayView(">\r\n"));
    });
    w.add(QByteArrayView("</" + rootName + ">\r\n"));
    if (rowCount)
        *rowCount = n;
    return read && w.flush();
}

namespace {

// The live store keeps a write-ahead log; its copy is handed on as a plain database file, which
// opens anywhere, read-only media included. The log was folded into the file before copying, so
// only the two header bytes that name the journal mode differ: 2 (write-ahead log) becomes 1.
void markRollbackJournal(QByteArray& firstChunk) {
    static constexpr char kMagic[] = "SQLite format 3";
    // sizeof includes the terminating NUL, so the match covers the whole 16-byte SQLite header
    // string.
    if (firstChunk.size() < 20 || !firstChunk.startsWith(QByteArrayView(kMagic, sizeof kMagic)))
        return;
    for (int at : {18, 19})
        if (firstChunk[at] == 2)
            firstChunk[at] = 1;
}

} // namespace

Result writeFile(const QString& path, Format format, const RowSource& rows, bool withHeader,
                 const QString& xmlRoot, const QString& sourceDatabase) {
    Result result;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = file.errorString();
        return result;
    }
    bool written = false;
    if (format == Format::Csv) {
        written = writeCsv(file, rows, withHeader, &result.rows);
    } else if (format == Format::Xml) {
        written = writeXml(file, rows, xmlRoot, &result.rows);
    } else {
        QFile source(sourceDatabase);
        written = source.open(QIODevice::ReadOnly);
        bool first = true;
        while (written && !source.atEnd()) {
            QByteArray chunk = source.read(kFlushBytes);
            if (std::exchange(first, false))
                markRollbackJournal(chunk);
            // An empty read before the end of the source counts as a read failure.
            written = !chunk.isEmpty() && file.write(chunk) == chunk.size();
        }
    }
    if (!written) {
        // The error text is taken before cancelWriting. After cancelWriting, commit discards the
        // temporary file and leaves any existing file at path untouched.
        result.error = file.errorString();
        file.cancelWriting();
        file.commit();
        return result;
    }
    // Taken before commit and compared with the renamed file's size afterwards.
    const qint64 size = file.size();
    if (!file.commit()) {
        result.error = file.errorString();
        return result;
    }
    // The file on disk must hold everything that was written.
    if (QFileInfo(path).size() != size) {
        result.error = QStringLiteral("the written file is incomplete");
        return result;
    }
    result.ok = true;
    return result;
}

QString unusedName(const QString& path) {
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // The suffix is whatever follows the last dot of the file name. Example: "calls.csv" tries
    // "calls (2).csv", then "calls (3).csv"; "calls" tries "calls (2)".
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = path.left(path.size() - suffix.size());
    for (int n = 2;; ++n) {
        const QString candidate = base + QStringLiteral(" (%1)").arg(n) + suffix;
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

} // namespace cdrexport
