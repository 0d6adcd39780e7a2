#include "console.h"

#include "app/version.h"

namespace {

// The dispatcher rows that belong to the link itself: write results and the
// short status lines, which change nothing.
void registerLinkCodes(CSpooling& spool) {
    ReplyDispatcher& dispatcher = spool.dispatcher();
    dispatcher.registerCode(u"OK", [&spool](const Message&) { spool.raiseWriteResult(true); });
    dispatcher.registerCode(u"ERROR", [&spool](const Message&) { spool.raiseWriteResult(false); });
    for (const char16_t* code : {u"B_OK", u"P_OK", u"B_ER", u"P_ER"}) {
        dispatcher.registerCode(code, [&dispatcher](const Message& message) {
            Fields fields = message.fields();
            fields[0] = message.code().toString();
            dispatcher.RealTimeUpdate(QStringLiteral("STATUS"), fields);
        });
    }
}

} // namespace

Console::Console(AppPaths paths, TimerSource& timers, Prompter& prompter, QObject* parent)
    : QObject(parent), m_paths(std::move(paths)), m_timers(timers), m_prompter(prompter), m_spool(timers) {
    m_serial.setParent(this);
    m_socket.setParent(this);
    registerLinkCodes(m_spool);
    m_systemInfo.registerCodes(m_spool.dispatcher());
}

Console::~Console() {
    release();
}

void Console::fillPortKeys() {
    m_portKeys = {QStringLiteral("11"), QStringLiteral("12")};
}

QString Console::aboutText() const {
    return QStringLiteral("Halyard System  ver. ") + QLatin1String(apptexts::kVersion) + QLatin1Char('\n') +
           QStringLiteral("Hardware Version: V3.x  ") + m_systemInfo.systemVersion();
}

void Console::release() {
    m_spool.Disconnect();
}
