/*
 * Keeps the last reported system version and signals only when it changes. It also registers
 * "A_SYS", which feeds replies both into this version and into the dispatcher's real-time "SYS"
 * update.
 */
#include "system_info.h"

#include "link/reply_dispatcher.h"

void SystemInfo::setSystemVersion(const QString& version) {
    if (version == m_systemVersion)
        return;
    m_systemVersion = version;
    emit systemVersionChanged(version);
}

void SystemInfo::registerCodes(ReplyDispatcher& dispatcher) {
    dispatcher.registerCode(u"A_SYS", [this, &dispatcher](const Message& message) {
        setSystemVersion(message.field(0));
        dispatcher.RealTimeUpdate(QStringLiteral("SYS"), message.fields());
    });
}
