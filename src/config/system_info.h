#pragma once

#include <QObject>
#include <QString>

class ReplyDispatcher;

// The gateway's system version as last reported ("A_SYS" or "A_VER").
class SystemInfo : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    QString systemVersion() const { return m_systemVersion; }
    void setSystemVersion(const QString& version);
    // Registers "A_SYS": version from field 0, then the system-state listeners.
    void registerCodes(ReplyDispatcher& dispatcher);

signals:
    void systemVersionChanged(const QString& version);

private:
    QString m_systemVersion;
};
