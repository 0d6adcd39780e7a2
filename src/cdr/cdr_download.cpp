#include "cdr_download.h"

#include "cdr/cdr_conversion.h"
#include "cdr/cdr_store.h"
#include "link/c_spooling.h"
#include "link/command_line.h"
#include "link/message_grammar.h"
#include "link/reply_dispatcher.h"
#include "progress/queue_progress_clock.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"

#include <QCryptographicHash>
#include <QDir>
#include <QPointer>
#include <algorithm>
#include <utility>

namespace {

QString portLabel(const QString& mcu) {
    return QStringLiteral("PORT: ") + mcu[0] + QStringLiteral(" MCU: ") +
           (mcu[1] == u'3' ? QStringLiteral("2") : QStringLiteral("1"));
}

} // namespace

CdrDownload::CdrDownload(Parts parts, QObject* parent)
    : QObject(parent), m_parts(parts), m_countdown(parts.timers.createTimer()) {
    m_countdown->setInterval(kMinuteMs);
    connect(m_countdown.get(), &Timer::timeout, this, &CdrDownload::onMinute);
    connect(&m_parts.bar, &QueueProgressClock::progressTime, this,
            [this](int code, int) { onSlotEnd(code); });
    connect(&m_parts.bar, &QueueProgressClock::progressTimeEnd, this, &CdrDownload::onBatchEnd);
    m_connected = [this] { return m_parts.spool.isConnected(); };
}

CdrDownload::~CdrDownload() = default;

void CdrDownload::registerCodes(ReplyDispatcher& dispatcher) {
    dispatcher.registerCode(u"A_CDR", [this](const Message& message) {
        if (m_active)
            onAnswer(message);
    });
    dispatcher.addTerminatorHandler([this](ReplyDispatcher::Terminator kind, const QString& line) {
        if (kind == ReplyDispatcher::Terminator::OkHash && m_active)
            onAcknowledgement(line);
    });
}

void CdrDownload::setDownLimit(const QString& minutes) {
    m_downLimitText = minutes;
    bool ok = false;
    const int value = minutes.trimmed().toInt(&ok);
    m_downLimit = ok && value > 0 ? value : 0;
}

QStringList CdrDownload::batchLines() const {
    QStringList lines;
    for (const Request& r : m_requests)
        lines << r.line;
    return lines;
}

QString CdrDownload::digestOf(const Message& message) {
    const Fields& f = message.fields();
    QStringList parts;
    for (std::size_t i = 3; i < f.size() && f[i] != kEndMarker; ++i)
        parts << f[i];
    return QString::fromLatin1(
        QCryptographicHash::hash(parts.join(u',').toUtf8(), QCryptographicHash::Sha1).toHex());
}

void CdrDownload::setText(const QString& text) {
    m_parts.bar.setText(text);
}

void CdrDownload::setSkin(int skin) {
    if (skin == m_skin)
        return;
    m_skin = skin;
    emit skinChanged(skin);
}

// --- operations ---------------------------------------------------------------

void CdrDownload::Start() {
    m_outcomeShown = false;
    m_countdown->stop();
    m_countdown->setInterval(kMinuteMs);
    m_minutes = 0;
    Finish();
    if (!takeGatewayLock())
        return;
    m_downloaded = 0;
    m_expected = 0;
    m_percent = 0;
    m_keep = int(leadingNumber(m_keepCountText));
    for (Slot& slot : m_slots) {
        slot.remaining = -1;
        slot.unconfirmed = 0;
        slot.awaitedId.clear();
    }
    m_troubles.clear();
    m_idleBatches = 0;
    m_storedThisBatch = 0;
    ++m_run;
    m_requests = {{*CommandLine(u"R_CDR11").field(u"2").text(), QStringLiteral("CDR Count  PORT: 1 MCU: 1")}};
    m_phase = Phase::Count;
    m_current = 0;
    m_active = true;
    emit activeChanged(true);
    setText(m_requests.front().label);
    setSkin(1);
    sendCurrent();
    m_parts.bar.StartProgress(kBarMode, kSlotBudgetMs, int(m_requests.size()));
}

bool CdrDownload::takeGatewayLock() {
    // Every program that downloads this gateway into the store (a console, a collector) takes the
    // same lock first, so no two of them store its records at once. A collector's link has taken
    // it before it starts the download.
    if (m_parts.store.holdsGatewayLock())
        return true;
    switch (m_parts.store.tryLockGateway()) {
    case CdrStore::LockResult::Taken:
        m_releaseLock = true;
        return true;
    case CdrStore::LockResult::HeldElsewhere:
        ArmCountdown();
        m_parts.prompter.ask(
            Prompt::info(QStringLiteral("info"),
                         QStringLiteral("Another program is downloading this gateway's call records.\r\n"
                                        "The download did not start; try again when that program "
                                        "has finished.")));
        return false;
    case CdrStore::LockResult::Failed:
        break;
    }
    storeFailed();
    return false;
}

void CdrDownload::finishInFlight() {
    if (!m_active)
        return;
    m_finishing = true;
    m_finishingSlotEnds = 0;
    if (!awaitingConfirmation())
        Finish();
}

bool CdrDownload::awaitingConfirmation() const {
    return std::any_of(m_slots.begin(), m_slots.end(),
                       [](const Slot& slot) { return !slot.awaitedId.isEmpty(); });
}

void CdrDownload::Stop() {
    Finish();
    ArmCountdown();
}

void CdrDownload::Finish() {
    const bool wasActive = m_active;
    m_active = false;
    m_finishing = false;
    m_parts.bar.EndProgress(kBarMode);
    if (!m_outcomeShown)
        setText(QStringLiteral("Done ..."));
    m_countdown->stop();
    m_countdown->setInterval(kMinuteMs);
    m_minutes = 0;
    if (!wasActive)
        return;
    for (Slot& slot : m_slots)
        noteUnconfirmed(slot);
    // The file alone holds every record between downloads (for a copy taken by hand); a server
    // store writes the moves it batched, so the count below is complete.
    m_parts.store.checkpoint();
    if (std::exchange(m_releaseLock, false))
        m_parts.store.unlockGateway();
    setSkin(0);
    emit activeChanged(false);
    if (m_outcomeShown)
        m_troubles.clear(); // an interrupted download's line says all
    else
        reportTroubles();
}

QString CdrDownload::interrupt(const QString& cause) {
    if (!m_active)
        return {};
    // Acknowledged records the gateway has not confirmed stay in the pending table:
    // the next download settles them by their ID, so none is lost.
    int held = 0;
    for (const Slot& slot : m_slots)
        held += slot.awaitedId.isEmpty() ? 0 : 1;
    m_outcomeShown = true;
    Finish();
    const QString stored = QString::number(m_downloaded);
    const QString kept = held > 0 ? QString::number(held) : QString();
    QString line = QStringLiteral("CDR download stopped by ") + cause + QStringLiteral(": ") + stored +
                   QStringLiteral(" records stored");
    // The bar is narrow: its text is the short form of the same line.
    QString bar = QStringLiteral("Stopped: ") + stored + QStringLiteral(" stored");
    if (held > 0) {
        line += QStringLiteral(", ") + kept + QStringLiteral(" more kept for the next download");
        bar += QStringLiteral(", ") + kept + QStringLiteral(" kept");
    } else {
        bar += QStringLiteral(", none lost");
    }
    line += QStringLiteral("; none lost.");
    setText(bar);
    return line;
}

void CdrDownload::ArmCountdown() {
    m_outcomeShown = false;
    m_countdown->stop();
    m_minutes = 0;
    if (m_downLimit != 0) {
        m_countdown->setInterval(kMinuteMs);
        m_countdown->start();
        setText(QStringLiteral("Next check will start in ") + QString::number(m_downLimit) +
                QStringLiteral(" min"));
    } else {
        m_countdown->setInterval(0);
        setText(QStringLiteral("Auto downloading is disable"));
    }
}

void CdrDownload::onMinute() {
    if (!m_connected || !m_connected())
        return;
    ++m_minutes;
    setText(QStringLiteral("Next check will start in ") + QString::number(m_downLimit - m_minutes) +
            QStringLiteral(" min"));
    if (m_minutes >= m_downLimit) {
        Start();
        m_minutes = 0;
    }
}

// --- pacing ---------------------------------------------------------------------

void CdrDownload::sendCurrent() {
    if (m_current >= 0 && m_current < int(m_requests.size()))
        m_parts.spool.SendCommand(m_requests[std::size_t(m_current)].line);
}

void CdrDownload::onSlotEnd(int code) {
    if (code != kBarMode || !m_active)
        return;
    m_parts.bar.RestoreSpeed(kBarMode);
    if (m_finishing) {
        if (++m_finishingSlotEnds >= 2 || !awaitingConfirmation())
            Finish();
        return;
    }
    if (m_current >= int(m_requests.size()) - 1)
        return;
    ++m_current;
    const QString& label = m_requests[std::size_t(m_current)].label;
    setText(m_phase == Phase::Count
                ? label
                : QStringLiteral(" ") + QString::number(m_percent) + QStringLiteral("%   ") + label);
    sendCurrent();
}

void CdrDownload::onBatchEnd(int code) {
    if (code != kBarMode)
        return;
    if (!m_active) {
        m_parts.bar.EndProgress(kBarMode);
        return;
    }
    if (m_finishing) {
        Finish();
        return;
    }
    // A gateway that announces records it never sends (or answers nothing) would
    // keep the download going for ever: give up after a few batches that stored nothing.
    if (m_phase == Phase::Records) {
        m_idleBatches = m_storedThisBatch == 0 ? m_idleBatches + 1 : 0;
        if (m_idleBatches >= kIdleBatches) {
            // Records we could not take were sent all the same: they are counted, not missing.
            m_troubles.overcounted = m_troubles.unreadable == 0 && m_troubles.cut == 0;
            Finish();
            ArmCountdown();
            return;
        }
    } else if (m_slots[0].remaining < 0 && m_parts.spool.isConnected()) {
        m_troubles.uncounted = true;
    }
    m_storedThisBatch = 0;
    m_current = 0;
    m_phase = Phase::Records;
    m_requests.clear();
    std::array<int, kSlots> added{};
    const bool firstPassCounts = m_expected == 0;
    bool firstPass = true;
    bool addedInPass = true;
    while (addedInPass && int(m_requests.size()) <= kBatchLimit) {
        addedInPass = false;
        for (int i = 0; i < kSlots; ++i) {
            Slot& slot = m_slots[std::size_t(i)];
            if (slot.remaining - added[std::size_t(i)] <= m_keep)
                continue;
            if (firstPass && firstPassCounts)
                m_expected += slot.remaining - m_keep;
            const QString mcu = cdrconv::mcuAddress(i + 1);
            m_requests.push_back(
                {*CommandLine(QStringLiteral("R_CDR") + mcu).field(u"1").text(), portLabel(mcu)});
            ++added[std::size_t(i)];
            addedInPass = true;
        }
        firstPass = false;
    }
    if (m_requests.empty()) {
        Finish();
        ArmCountdown();
        return;
    }
    m_parts.bar.EndProgress(kBarMode);
    setSkin(0);
    sendCurrent();
    m_parts.bar.StartProgress(kBarMode, kSlotBudgetMs, int(m_requests.size()));
}

// --- answers ----------------------------------------------------------------------

void CdrDownload::onAnswer(const Message& message) {
    const int number = cdrconv::slotNumber(message.field(0));
    if (number < 1 || number > kSlots)
        return;
    const QString& kind = message.field(1);
    if (kind == u"2")
        onCount(number - 1, message);
    else if (kind == u"1")
        onRecord(number - 1, message);
}

void CdrDownload::onCount(int index, const Message& message) {
    Slot& slot = m_slots[std::size_t(index)];
    slot.remaining = int(std::clamp<long long>(leadingNumber(message.field(2)), -1, 1000000));
    // An MCU that holds nothing no longer holds any record we are waiting on.
    if (slot.remaining == 0 && !settleGone(message.field(0)))
        return;
    m_parts.bar.setProgressSpeed(kBarMode, kQuickMs);
}

void CdrDownload::onRecord(int index, const Message& message) {
    Slot& slot = m_slots[std::size_t(index)];
    const QString mcu = message.field(0);
    const QString id = message.field(2);
    slot.recordId = id;
    if (m_finishing)
        return; // it stays on the gateway for the next download
    if (message.field(3) == u"255") {
        // The gateway holds nothing: whatever we were waiting on was deleted.
        noteUnconfirmed(slot);
        if (slot.remaining - slot.unconfirmed > m_keep)
            m_troubles.overcounted = true;
        if (settleGone(mcu))
            slot.remaining = 0;
        return;
    }
    // A record is stored whole or stays on the gateway: one as long as the link takes a line
    // may have lost its end, and the gateway deletes what we acknowledge.
    if (message.mayBeCut()) {
        ++m_troubles.cut;
        return;
    }
    const auto record = cdrconv::recordFromFields(message.fields(), m_dayFirst);
    // An ID that cannot be sent back field-safe is never acknowledged.
    const auto acknowledgement = CommandLine(QStringLiteral("C_CDR") + mcu).field(u"2").field(id).text();
    if (!record || !acknowledgement) {
        ++m_troubles.unreadable;
        return;
    }
    slot.record = *record;
    if (m_keep >= slot.remaining)
        return;
    if (!slot.awaitedId.isEmpty())
        noteUnconfirmed(slot);
    // The gateway serves its oldest record first: a pending record with another
    // ID has left the gateway, so our acknowledgement deleted it.
    if (!settleGone(mcu, id))
        return;
    const QString digest = digestOf(message);
    const auto acknowledge = [this, index, id, line = *acknowledgement] {
        m_parts.spool.SendCommand(line);
        Slot& acknowledged = m_slots[std::size_t(index)];
        acknowledged.state = 1;
        acknowledged.awaitedId = id;
    };
    // The acknowledgement goes out only once the record is on disk (at once for a file; once the
    // writer thread has written it for a server that writes the records of many gateways together).
    // A record stored already (its confirmation went astray) is deleted, and nothing is stored.
    m_parts.store.putPendingThen({mcu, id, digest, *record}, [self = QPointer<CdrDownload>(this), run = m_run,
                                                              acknowledge](CdrStore::PendingOutcome outcome) {
        if (!self || self->m_run != run || !self->m_active)
            return; // the download ended meanwhile: the record stays pending
        if (outcome == CdrStore::PendingOutcome::Failed) {
            self->storeFailed();
            return;
        }
        if (outcome == CdrStore::PendingOutcome::StoredBefore)
            ++self->m_troubles.offeredAgain;
        if (!self->m_finishing)
            acknowledge();
    });
}

void CdrDownload::onAcknowledgement(const QString& line) {
    const int number = cdrconv::slotNumber(QStringView(line).mid(3, 2));
    if (number < 1 || number > kSlots)
        return;
    Slot& slot = m_slots[std::size_t(number - 1)];
    if (slot.awaitedId.isEmpty()) {
        // A repeated confirmation, or one for nothing we asked: nothing to store.
        ++m_troubles.unasked;
        return;
    }
    const QString mcu = cdrconv::mcuAddress(number);
    const QString id = slot.awaitedId;
    slot.awaitedId.clear();
    // A file store moves the record at once; a server store that batches moves it with the next
    // batch (at the latest when the download finishes), and the record counts once it is moved.
    m_parts.store.takePendingThen(
        mcu, id,
        [self = QPointer<CdrDownload>(this), run = m_run](std::optional<CdrRecord> record, bool failed) {
            if (!self || self->m_run != run)
                return;
            if (failed) {
                self->storeFailed();
                return;
            }
            if (record)
                self->stored(*record);
            self->updatePercent();
        });
    if (!m_active)
        return; // the store failed
    slot.remaining -= 1;
    slot.state = 2;
    m_parts.bar.setProgressSpeed(kBarMode, kQuickMs);
    if (m_finishing && !awaitingConfirmation())
        Finish();
}

bool CdrDownload::settleGone(const QString& mcu, const QString& keepId) {
    bool readable = false;
    const auto pendingRecords = m_parts.store.pendingFor(mcu, &readable);
    if (!readable) {
        storeFailed();
        return false;
    }
    for (const CdrStore::Pending& pending : pendingRecords) {
        if (pending.recordId == keepId)
            continue;
        bool failed = false;
        const auto record = m_parts.store.takePending(mcu, pending.recordId, &failed);
        if (failed) {
            storeFailed();
            return false;
        }
        if (record) // nothing when it was moved already
            stored(*record);
    }
    updatePercent();
    return true;
}

bool CdrDownload::stored(const CdrRecord&) {
    ++m_downloaded;
    ++m_storedThisBatch;
    return true;
}

void CdrDownload::updatePercent() {
    if (m_expected > 0)
        m_percent = std::min(100, int(qint64(m_downloaded) * 100 / m_expected));
}

void CdrDownload::noteUnconfirmed(Slot& slot) {
    if (slot.awaitedId.isEmpty())
        return;
    ++m_troubles.unconfirmed;
    ++slot.unconfirmed;
    slot.awaitedId.clear();
}

void CdrDownload::storeFailed() {
    const QString path = QDir::toNativeSeparators(m_parts.store.path());
    m_troubles.clear();
    for (Slot& slot : m_slots)
        slot.awaitedId.clear();
    Stop();
    m_parts.prompter.ask(Prompt::error(
        QStringLiteral("Error"), QStringLiteral("Error: can't store the call records in ") + path +
                                     QStringLiteral(" .\r\nThe download was stopped; no record was lost.")));
}

void CdrDownload::reportTroubles() {
    if (!m_troubles.any())
        return;
    QStringList lines{QStringLiteral("The CDR download met problems on the link:")};
    if (m_troubles.unreadable)
        lines << QStringLiteral("- %1 record answer(s) could not be read; those records stay on the gateway.")
                     .arg(m_troubles.unreadable);
    if (m_troubles.cut)
        lines << QStringLiteral(
                     "- %1 record answer(s) reached the line limit of the link (%2 characters) and may "
                     "have lost their end; those records stay on the gateway.")
                     .arg(m_troubles.cut)
                     .arg(LineFramer::kMaxLineBytes);
    if (m_troubles.unconfirmed)
        lines << QStringLiteral(
                     "- %1 acknowledgement(s) were not confirmed; the records are kept and settled "
                     "by their ID.")
                     .arg(m_troubles.unconfirmed);
    if (m_troubles.unasked)
        lines << QStringLiteral("- %1 confirmation(s) came for nothing awaited; they were ignored.")
                     .arg(m_troubles.unasked);
    if (m_troubles.offeredAgain)
        lines << QStringLiteral("- %1 record(s) were offered again after they were stored; they were not "
                                "stored twice.")
                     .arg(m_troubles.offeredAgain);
    if (m_troubles.uncounted)
        lines << QStringLiteral("- The gateway did not answer the count request.");
    if (m_troubles.overcounted)
        lines << QStringLiteral("- The gateway reported more records than it sent.");
    m_troubles.clear();
    m_parts.prompter.ask(
        {QStringLiteral("Warning"), lines.join(QStringLiteral("\r\n")), Prompt::Icon::Warning});
}
