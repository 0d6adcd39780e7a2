/*
 * Records each line sent to the gateway outside the write queue as a journal entry before it goes
 * out, then settles that entry with the gateway's answer, a timeout or a disconnect. lineSending
 * gets an entry id from the store and appends it to m_waiting, oldest first. acknowledged, the
 * single-shot timer and linkClosed take ids off the front and hand the store an outcome. The timer
 * runs only while something waits, and it restarts whenever a new entry becomes the oldest.
 */
#include "direct_write_journal.h"

#include "link/gateway_line.h"
#include "seams/timer_source.h"

#include <utility>

DirectWriteJournal::DirectWriteJournal(WriteJournalStore& store, TimerSource& timers, QObject* parent)
    : QObject(parent), m_store(store), m_timer(timers.createTimer()) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAnswerMs);
    connect(m_timer.get(), &Timer::timeout, this, [this] { settleOldest(WriteJournal::Outcome::NoAnswer); });
}

DirectWriteJournal::~DirectWriteJournal() = default;

// Relay, Typed and Bytes lines are named by their path alone. Own and Queue lines fall through to
// a prefix match on the noted text, where the first match wins and anything unmatched reads
// "Monitor".
QString DirectWriteJournal::captionFor(const QString& noted, SendPath path) {
    switch (path) {
    case SendPath::Relay:
        return QStringLiteral("Net forwarding");
    case SendPath::Typed:
        return QStringLiteral("Debug SEND");
    case SendPath::Bytes:
        return QStringLiteral("Debug Binary");
    case SendPath::Own:
    case SendPath::Queue:
        break;
    }
    static const struct {
        const char* code;
        const char* caption;
    } captions[] = {
        {"C_STP", "Port enable"},          {"C_STB", "B-channel enable"}, {"C_RST", "Module reset"},
        {"C_STR", "SIM statistics reset"}, {"C_CLM", "Cell selection"},   {"C_TGN", "DTMF"},
    };
    for (const auto& known : captions)
        if (noted.startsWith(QLatin1String(known.code)))
            return QString::fromLatin1(known.caption);
    return QStringLiteral("Monitor");
}

bool DirectWriteJournal::lineSending(const QString& noted, SendPath path) {
    const qint64 id = m_store.lineSending(noted, captionFor(noted, path));
    // An id of 0 means the store could not note the line. std::exchange returns the old m_told and
    // sets it, so the refusal is told once per run of failures, and the next successful note
    // clears it.
    if (id == 0) {
        const QString what =
            path == SendPath::Bytes ? QStringLiteral("these bytes were") : QStringLiteral("this line was");
        if (!std::exchange(m_told, true))
            emit lineRefused(QStringLiteral("The write journal cannot be written, so ") + what +
                             QStringLiteral(" not sent to the gateway:\r\n") + gatewayline::masked(noted) +
                             QStringLiteral("\r\n") + m_store.unavailableText());
        return false;
    }
    m_told = false;
    m_waiting.push_back(id);
    // Only the first waiting entry starts the timer; later ones get their kAnswerMs once they
    // become the oldest.
    if (m_waiting.size() == 1)
        m_timer->start();
    return true;
}

void DirectWriteJournal::acknowledged(bool isOK) {
    if (!m_waiting.empty())
        settleOldest(isOK ? WriteJournal::Outcome::Confirmed : WriteJournal::Outcome::Refused);
}

void DirectWriteJournal::settleOldest(WriteJournal::Outcome outcome) {
    if (m_waiting.empty())
        return;
    const qint64 id = m_waiting.front();
    m_waiting.pop_front();
    m_store.lineSettled(id, outcome);
    // The next line's answer is due once the one before it is settled: the gateway answers in order.
    if (m_waiting.empty())
        m_timer->stop();
    else
        m_timer->start();
}

void DirectWriteJournal::linkClosed() {
    m_timer->stop();
    while (!m_waiting.empty()) {
        m_store.lineSettled(m_waiting.front(), WriteJournal::Outcome::Disconnected);
        m_waiting.pop_front();
    }
}
