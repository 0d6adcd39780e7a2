#include "direct_write_journal.h"

#include "diag/pin_mask.h"
#include "seams/timer_source.h"

#include <utility>

DirectWriteJournal::DirectWriteJournal(WriteJournalStore& store, TimerSource& timers, QObject* parent)
    : QObject(parent), m_store(store), m_timer(timers.createTimer()) {
    m_timer->setSingleShot(true);
    m_timer->setInterval(kAnswerMs);
    connect(m_timer.get(), &Timer::timeout, this, [this] { settleOldest(WriteJournal::Outcome::NoAnswer); });
}

DirectWriteJournal::~DirectWriteJournal() = default;

bool DirectWriteJournal::isNoted(const QString& line) {
    return line.startsWith(QLatin1String("C_")) && !line.startsWith(QLatin1String("C_CDR"));
}

QString DirectWriteJournal::captionFor(const QString& line) {
    static const struct {
        const char* code;
        const char* caption;
    } captions[] = {
        {"C_STP", "Port enable"},          {"C_STB", "B-channel enable"}, {"C_RST", "Module reset"},
        {"C_STR", "SIM statistics reset"}, {"C_CLM", "Cell selection"},   {"C_TGN", "DTMF"},
    };
    for (const auto& known : captions)
        if (line.startsWith(QLatin1String(known.code)))
            return QString::fromLatin1(known.caption);
    return QStringLiteral("Monitor");
}

bool DirectWriteJournal::lineSending(const QString& line, const QString& caption) {
    const qint64 id = m_store.lineSending(line, caption);
    if (id == 0) {
        if (!std::exchange(m_told, true))
            emit lineRefused(
                QStringLiteral("The write journal cannot be written, so this line was not sent to "
                               "the gateway:\r\n") +
                diag::maskPin(line) + QStringLiteral("\r\n") + m_store.unavailableText());
        return false;
    }
    m_told = false;
    m_waiting.push_back(id);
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
