#include "store_target.h"

#include "cdr/cdr_store.h"

#include <QUrl>

std::optional<StoreTarget> StoreTarget::parse(const QString& text, QString* error) {
    const QString t = text.trimmed();
    StoreTarget target;
    if (t.isEmpty() || t == u"sqlite")
        return target;
    if (t == u"memory") {
        target.kind = Kind::Memory;
        return target;
    }
    if (CdrStore::isServerUrl(t)) {
        // The store checks the address the same way for the console.
        CdrStore probe{QString()};
        QString reason;
        if (!probe.setServer(t, &reason)) {
            *error = reason;
            return std::nullopt;
        }
        target.kind = Kind::Server;
        target.url = t;
        return target;
    }
    *error = QStringLiteral("\"%1\" is neither sqlite, memory nor a postgresql:// address")
                 .arg(QUrl(t).toString(QUrl::RemovePassword));
    return std::nullopt;
}

QString StoreTarget::describe() const {
    switch (kind) {
    case Kind::Files:
        return QStringLiteral("SQLite files of the data folder");
    case Kind::Memory:
        return QStringLiteral("memory (nothing kept)");
    case Kind::Server:
        break;
    }
    return QUrl(url).toString(QUrl::RemovePassword);
}
