#include "connection_limit.h"

#include <algorithm>
#include <sys/resource.h>

namespace {

// Descriptors the program holds whatever the fleet: standard streams, the event loop's own, the
// signal pipe, the CDR template.
constexpr quint64 kOwnDescriptors = 32;
constexpr quint64 kDescriptorsPerConnection = 8;

} // namespace

int ConnectionLimit::defaultFor(quint64 openFileLimit) {
    const quint64 spare = openFileLimit > kOwnDescriptors ? openFileLimit - kOwnDescriptors : 0;
    return int(std::clamp<quint64>(spare / kDescriptorsPerConnection, 1, kMostByDefault));
}

int ConnectionLimit::defaultForThisProcess() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return kMostByDefault;
    return defaultFor(quint64(limit.rlim_cur));
}

ConnectionLimit::ConnectionLimit(int most, QObject* parent) : QObject(parent), m_most(std::max(1, most)) {}

ConnectionLimit::Ticket ConnectionLimit::ask(std::function<void()> go) {
    const Ticket ticket = ++m_lastTicket;
    m_waiting.emplace(ticket, std::move(go));
    scheduleGrants();
    return ticket;
}

void ConnectionLimit::release(Ticket ticket) {
    if (m_waiting.erase(ticket) > 0)
        return;
    if (m_granted.erase(ticket) > 0)
        scheduleGrants();
}

void ConnectionLimit::scheduleGrants() {
    if (m_grantScheduled || m_waiting.empty() || inUse() >= m_most)
        return;
    m_grantScheduled = true;
    QMetaObject::invokeMethod(this, &ConnectionLimit::grant, Qt::QueuedConnection);
}

// At most one limit's worth of connections start per turn, so the event loop goes on between them
// even when each fails at once and gives its connection straight back.
void ConnectionLimit::grant() {
    m_grantScheduled = false;
    for (int started = 0; started < m_most && !m_waiting.empty() && inUse() < m_most; ++started) {
        auto next = m_waiting.begin();
        const Ticket ticket = next->first;
        const std::function<void()> go = std::move(next->second);
        m_waiting.erase(next);
        m_granted.insert(ticket);
        go();
    }
    scheduleGrants();
}
