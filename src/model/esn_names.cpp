#include "esn_names.h"

#include <QCryptographicHash>
#include <algorithm>

namespace esnnames {

namespace {

constexpr qsizetype kMaxSafeLength = 64;
constexpr qsizetype kReadablePart = 32;
constexpr qsizetype kHashDigits = 8;

bool isFileNameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
}

} // namespace

bool isSafeForFileName(const QString& esn) {
    if (esn.isEmpty() || esn.size() > kMaxSafeLength)
        return false;
    return std::all_of(esn.begin(), esn.end(), isFileNameChar);
}

QString fileStem(const QString& esn) {
    if (esn.isEmpty() || isSafeForFileName(esn))
        return esn;
    QString readable;
    for (const QChar c : esn) {
        if (readable.size() == kReadablePart)
            break;
        if (isFileNameChar(c))
            readable += c;
    }
    const QByteArray hash = QCryptographicHash::hash(esn.toUtf8(), QCryptographicHash::Sha1).toHex();
    return readable + QLatin1Char('+') + QString::fromLatin1(hash.left(kHashDigits));
}

QString groupsFileName(const QString& esn) {
    const QString stem = fileStem(esn);
    return stem.isEmpty() ? QString() : QStringLiteral("data/groups") + stem + QStringLiteral(".dat");
}

QString cdrDatabaseName(const QString& esn) {
    const QString stem = fileStem(esn);
    return stem.isEmpty() ? QString() : QStringLiteral("data/CDR") + stem + QStringLiteral(".mdb");
}

} // namespace esnnames
