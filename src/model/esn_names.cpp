#include "esn_names.h"

namespace esnnames {

bool isSafeForFileName(const QString& esn) {
    if (esn.isEmpty() || esn.size() > 64)
        return false;
    for (QChar c : esn) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                             u == '-' || u == '_';
        if (!allowed)
            return false;
    }
    return true;
}

QString groupsFileName(const QString& esn) {
    return QStringLiteral("data/groups") + esn + QStringLiteral(".dat");
}

QString cdrDatabaseName(const QString& esn) {
    return QStringLiteral("data/CDR") + esn + QStringLiteral(".mdb");
}

} // namespace esnnames
