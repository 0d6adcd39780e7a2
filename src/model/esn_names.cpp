/*
 * Turns a gateway's ESN into the stem of its file names and builds those names relative to the
 * program folder. An ESN passing isSafeForFileName is used verbatim. Any other goes through
 * standIn, which keeps up to 32 allowed characters and appends '+' and a hex hash prefix. fileName
 * prefers the SHA-256 stem and falls back to an existing SHA-1 legacy file only when
 * claimLegacyStem grants this ESN the ownership record.
 */
#include "esn_names.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>

namespace esnnames {

namespace {

constexpr qsizetype kMaxSafeLength = 64;
constexpr qsizetype kReadablePart = 32;
// 64 bits: two ESNs meet by chance only after some 4 billion gateways.
constexpr qsizetype kHashDigits = 16;
constexpr qsizetype kLegacyHashDigits = 8;

bool isFileNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

// Example: "ab/c" keeps "abc", giving "abc+" followed by hashDigits hex characters; the hash
// covers the whole ESN, including characters dropped from the readable part.
QString standIn(const QString& esn, QCryptographicHash::Algorithm algorithm, qsizetype hashDigits) {
    if (esn.isEmpty() || isSafeForFileName(esn))
        return esn;
    QString readable;
    for (const QChar c : esn) {
        if (readable.size() == kReadablePart)
            break;
        if (isFileNameChar(c))
            readable += c;
    }
    const QByteArray hash = QCryptographicHash::hash(esn.toUtf8(), algorithm).toHex();
    return readable + QLatin1Char('+') + QString::fromLatin1(hash.left(hashDigits));
}

QString named(QStringView prefix, const QString& stem, QStringView suffix) {
    return stem.isEmpty() ? QString() : prefix.toString() + stem + suffix.toString();
}

} // namespace

bool isSafeForFileName(const QString& esn) {
    if (esn.isEmpty() || esn.size() > kMaxSafeLength)
        return false;
    return std::all_of(esn.begin(), esn.end(), isFileNameChar);
}

QString fileStem(const QString& esn) {
    return standIn(esn, QCryptographicHash::Sha256, kHashDigits);
}

QString legacyFileStem(const QString& esn) {
    return standIn(esn, QCryptographicHash::Sha1, kLegacyHashDigits);
}

QString fileName(QStringView prefix, const QString& esn, QStringView suffix, const QString& programDir) {
    const QString name = named(prefix, fileStem(esn), suffix);
    // With no folder to look in, or for a verbatim ESN (whose stem is the same under both
    // schemes), there is no legacy file to look for.
    if (programDir.isEmpty() || isSafeForFileName(esn))
        return name;
    const auto exists = [&programDir](const QString& relative) {
        return QFileInfo::exists(programDir + QLatin1Char('/') + relative);
    };
    const QString legacy = named(prefix, legacyFileStem(esn), suffix);
    // The new name wins whenever its file already exists or there is no legacy file to carry on.
    if (exists(name) || !exists(legacy))
        return name;
    return claimLegacyStem(esn, programDir) ? legacy : name;
}

bool claimLegacyStem(const QString& esn, const QString& programDir) {
    const QString owner =
        programDir + QStringLiteral("/data/") + legacyFileStem(esn) + QStringLiteral(".owner");
    const QByteArray mine = QCryptographicHash::hash(esn.toUtf8(), QCryptographicHash::Sha256).toHex();
    QFile claimed(owner);
    // Reading one byte more than the hash keeps an owner file that holds the hash plus extra text
    // from comparing equal.
    if (claimed.open(QIODevice::ReadOnly))
        return claimed.read(mine.size() + 1) == mine;
    QSaveFile claim(owner);
    // Unrecorded (a read-only folder), the file is used all the same: its gateway comes first.
    if (claim.open(QIODevice::WriteOnly) && claim.write(mine) == mine.size())
        claim.commit();
    return true;
}

QString groupsFileName(const QString& esn, const QString& programDir) {
    return fileName(u"data/groups", esn, u".dat", programDir);
}

QString cdrDatabaseName(const QString& esn, const QString& programDir) {
    return fileName(u"data/CDR", esn, u".mdb", programDir);
}

} // namespace esnnames
