/*
 * Finds an unused name from path.bad, path.bad1 up to path.bad9999 and renames the file to it; an
 * empty string means no name was free or the rename failed.
 */
#include "bad_file.h"

#include <QDir>
#include <QFileInfo>

namespace badfile {

QString freeName(const QString& path) {
    for (int n = 0; n < 10000; ++n) {
        const QString name = path + QStringLiteral(".bad") + (n == 0 ? QString() : QString::number(n));
        const QFileInfo info(name);
        if (!info.exists() && !info.isSymLink())
            return name;
    }
    return QString();
}

QString keepAside(const QString& path) {
    const QString name = freeName(path);
    if (name.isEmpty() || !QDir().rename(path, name))
        return QString();
    return name;
}

} // namespace badfile
