#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <unordered_set>

// How many gateways the collector keeps connected at once. Each connection costs descriptors (its
// socket or serial device, the store's files while it downloads); a fleet larger than the process
// may open would otherwise fail for the rest. A link asks for its turn before it connects and gives
// it back when its round ends; the others wait in the order they asked.
class ConnectionLimit : public QObject {
    Q_OBJECT
public:
    using Ticket = quint64;

    // The limit when nobody names one: an eighth of the descriptors the process may open (a
    // download holds several: the socket, the database file and its log), after a few for the
    // program itself, and never more than kMostByDefault.
    static constexpr int kMostByDefault = 256;
    static int defaultFor(quint64 openFileLimit);
    // The same for this process's own descriptor limit.
    static int defaultForThisProcess();

    explicit ConnectionLimit(int most, QObject* parent = nullptr);

    // Calls go once a connection is free: never within this call, always on a later turn of the
    // event loop, so a connection that fails at once never starts the next one inside it.
    Ticket ask(std::function<void()> go);
    // Gives back the ticket's connection, or withdraws the ticket while it still waits.
    void release(Ticket ticket);

    int most() const { return m_most; }
    int inUse() const { return int(m_granted.size()); }
    int waiting() const { return int(m_waiting.size()); }

private:
    void scheduleGrants();
    void grant();

    int m_most;
    Ticket m_lastTicket = 0;
    std::map<Ticket, std::function<void()>> m_waiting; // in the order asked
    std::unordered_set<Ticket> m_granted;
    bool m_grantScheduled = false;
};
