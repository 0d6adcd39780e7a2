/*
 * Writes a batch of lines to the gateway one at a time and notes each line in the optional journal
 * before it is sent. begin sends the first line and starts the write clock. acknowledge records
 * the gateway's OK or error and speeds the clock up. Each progressTime tick runs WriteStep, which
 * on success settles the journal entry, replays the line through AnalyzeCmd and sends the next
 * one, and otherwise opens a Retry/Ignore/Abort question while the timer is held. The clock,
 * acknowledge and the prompt callback share m_running, m_writeOk, m_writeError, m_openEntry and
 * m_questionOpen. m_batch tags each question so that an answer meant for a replaced batch is
 * dropped.
 */
#include "write_queue.h"

#include "link/c_spooling.h"
#include "progress/status_progress.h"
#include "seams/prompter.h"

#include <algorithm>
#include <utility>

namespace {
// The code of the write progress on the status progress; onStep ignores ticks with any other code.
constexpr int kWriteMode = 3;
// Separates message lines. It also ends each caption that Ignore adds to m_failures, which is what
// interrupt counts.
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

WriteQueue::WriteQueue(CSpooling& spool, StatusProgress& progress, Prompter& prompter, QObject* parent)
    : QObject(parent), m_spool(spool), m_progress(progress), m_prompter(prompter) {
    connect(&m_progress, &StatusProgress::progressTime, this, [this](int tCode, int) { onStep(tCode); });
    // A clear of the write failures from outside empties the list of captions not written.
    connect(&m_progress, &StatusProgress::writeFailuresCleared, this, [this] { m_failures.clear(); });
    // The write clock may also end the batch itself, when its ticks reach the count, or another
    // progress (a disconnect, a new connection) may take it over: the line in flight never gets an answer.
    connect(&m_progress, &StatusProgress::writeEnded, this, [this] {
        // m_starting is true only during begin's StartProgress call, so a writeEnded raised inside
        // that call does not settle or stop the new batch.
        if (m_starting)
            return;
        // The line in flight is settled before m_running is cleared, because settle reads the
        // ticket, not m_running.
        if (m_running)
            settle(WriteJournal::Outcome::Disconnected);
        m_running = false;
    });
}

void WriteQueue::acknowledge(bool isOK) {
    // An answer that arrives with no batch running is passed on as unclaimed, yet it still sets
    // the flags and the speed below.
    if (!m_running)
        emit unclaimedAcknowledgement(isOK);
    m_writeOk = isOK;
    m_writeError = !isOK;
    // The next step follows at once instead of after the write tick.
    m_progress.setProgressSpeed(m_progress.g_PROG_MOD, kConfirmedStepMs);
}

void WriteQueue::start(std::vector<Entry> entries, int budgetMs) {
    // A write batch: budgetMs is handed to StartProgress under the key "write".
    begin(std::move(entries), budgetMs, QStringLiteral("write"), QStringLiteral("send data to: "));
}

void WriteQueue::startFileLoad(std::vector<Entry> entries, int timePerLineMs) {
    // A file load: the time per line goes in as the budget, under the key "file" with its own
    // panel prefix.
    begin(std::move(entries), timePerLineMs, QStringLiteral("file"), QStringLiteral("send data : "));
}

void WriteQueue::begin(std::vector<Entry> entries, int budgetMs, const QString& key,
                       const QString& panelPrefix) {
    // An empty batch is ignored completely, and a running batch goes on.
    if (entries.empty())
        return;
    // A question still open from the batch this one replaces no longer counts.
    cancelWith(WriteJournal::Outcome::Replaced);
    // The new batch number makes the callbacks of older questions return without acting.
    ++m_batch;
    m_entries = std::move(entries);
    m_running = true;
    m_writeOk = false;
    m_index = 0;
    m_failures.clear();
    // The first line could not be noted: the batch stops before the progress is ever started.
    if (!sendCurrent()) {
        stopForJournal(false);
        return;
    }
    m_starting = true;
    m_progress.StartProgress(key, int(m_entries.size()), kWriteMode, budgetMs);
    m_starting = false;
    m_progress.setPanelText(panelPrefix + current().caption);
}

void WriteQueue::cancel() {
    cancelWith(WriteJournal::Outcome::Disconnected);
}

void WriteQueue::cancelWith(WriteJournal::Outcome outcome) {
    // settle runs even when nothing is running; with no open entry it notes nothing.
    settle(outcome);
    if (m_questionOpen) {
        m_prompter.dismiss(m_question);
        m_questionOpen = false;
        // The timer held by askAboutFailure is released together with the dismissed question.
        m_progress.releaseTimer(kWriteMode);
    }
    if (!m_running)
        return;
    m_running = false;
    m_progress.EndProgress(kWriteMode);
}

QString WriteQueue::interrupt(const QString& cause) {
    if (!m_running || m_entries.empty()) {
        cancel();
        return {};
    }
    const int count = int(m_entries.size());
    const int at = std::min(m_index, count - 1);
    // Lines before the current one were confirmed, or skipped by Ignore (each listed in the failures).
    const int skipped = int(m_failures.count(kCrLf));
    const int confirmed = at - skipped + (m_writeOk ? 1 : 0);
    QString line = QStringLiteral("Writing stopped by ") + cause + QStringLiteral(": ") +
                   QString::number(confirmed) + QStringLiteral(" of ") + QString::number(count) +
                   QStringLiteral(" lines confirmed");
    if (skipped > 0)
        line += QStringLiteral(", ") + QString::number(skipped) + QStringLiteral(" skipped");
    if (!m_writeOk)
        line += QStringLiteral(", ") + m_entries[std::size_t(at)].caption +
                QStringLiteral(" sent without confirmation");
    // The lines after the current one were never sent.
    line += QStringLiteral(", ") + QString::number(count - at - 1) + QStringLiteral(" not sent.");
    cancel();
    return line;
}

bool WriteQueue::sendCurrent() {
    // Without a journal every line is sent. With a journal, an id of 0 blocks the send.
    if (m_journal) {
        m_openEntry = m_journal->lineSending(current().command, current().caption);
        if (m_openEntry == 0)
            return false;
    }
    m_spool.SendCommand(current().command, SendPath::Queue);
    return true;
}

void WriteQueue::settle(WriteJournal::Outcome outcome) {
    // A batch ended from outside between the gateway's confirmation and the step that takes it in:
    // the gateway took the line all the same.
    const bool endedFromOutside =
        outcome == WriteJournal::Outcome::Disconnected || outcome == WriteJournal::Outcome::Replaced;
    // Example: acknowledge(true) arrives and a cancel comes before the next tick, so the entry is
    // noted as Confirmed rather than Disconnected.
    if (endedFromOutside && m_writeOk && !m_questionOpen)
        outcome = WriteJournal::Outcome::Confirmed;
    // The ticket is zeroed as it is read, so a given entry is settled at most once from here.
    const WriteJournal::EntryId entry = std::exchange(m_openEntry, 0);
    if (m_journal && entry != 0)
        m_journal->lineSettled(entry, outcome);
}

void WriteQueue::stopForJournal(bool started) {
    // The caption is added without CRLF, so interrupt does not count it as skipped.
    m_failures += current().caption;
    m_running = false;
    // started is false when the progress was never begun, so there is nothing to end.
    if (started)
        m_progress.EndProgress(kWriteMode);
    m_progress.setPanelText(QStringLiteral("failed write to gateway"));
    const QString what = started ? QStringLiteral("so nothing more was sent to the gateway.")
                                 : QStringLiteral("so nothing was sent to the gateway.");
    m_prompter.ask(
        Prompt::error(QStringLiteral("Error"), QStringLiteral("The write journal cannot be written, ") +
                                                   what + kCrLf + m_journal->unavailableText() + kCrLf +
                                                   QStringLiteral("Not written: ") + m_failures));
}

void WriteQueue::onStep(int tCode) {
    if (tCode != kWriteMode || !m_running)
        return;
    // Puts back the speed that acknowledge raised, so the next line gets the full step time.
    m_progress.RestoreSpeed(kWriteMode);
    WriteStep();
}

void WriteQueue::WriteStep() {
    // No step runs while a question is open, after the batch has stopped, or past the last entry.
    if (!m_running || m_questionOpen || m_index >= int(m_entries.size()))
        return;
    if (!m_writeOk) {
        askAboutFailure();
        return;
    }
    settle(WriteJournal::Outcome::Confirmed);
    // m_replaying is true only for the duration of the AnalyzeCmd call on the confirmed line.
    m_replaying = true;
    m_spool.AnalyzeCmd(current().command, false);
    m_replaying = false;
    // The last line was confirmed, so the batch finishes with no further send.
    if (m_index >= int(m_entries.size()) - 1) {
        finishBatch();
        return;
    }
    ++m_index;
    m_writeOk = false;
    m_writeError = false;
    m_progress.setPanelText(QStringLiteral("send data : ") + current().caption);
    if (!sendCurrent())
        stopForJournal(true);
}

void WriteQueue::finishBatch() {
    m_running = false;
    m_progress.EndProgress(kWriteMode);
    // The batch counts as successful only when no caption was collected as failed.
    if (m_failures.isEmpty()) {
        m_progress.setPanelText(QStringLiteral("Write data complete successful.."));
        return;
    }
    m_progress.setPanelText(QStringLiteral("Write data not complete seccessful!"));
    m_prompter.ask(Prompt::info(QStringLiteral("info"),
                                QStringLiteral("Write data not complete seccesful : ") + kCrLf + m_failures));
}

void WriteQueue::askAboutFailure() {
    // The last line offers Retry and Cancel; every other line offers Abort, Retry and Ignore. In
    // both lists index 1 is Retry, which becomes the default.
    const bool last = m_index >= int(m_entries.size()) - 1;
    const QString caption = current().caption;
    Prompt prompt;
    prompt.title = caption;
    prompt.text =
        QStringLiteral("Error: can't write : ") + caption + kCrLf + QStringLiteral("please check your data.");
    prompt.icon = Prompt::Icon::Information;
    prompt.buttons = last ? QList{Prompt::Button::Retry, Prompt::Button::Cancel}
                          : QList{Prompt::Button::Abort, Prompt::Button::Retry, Prompt::Button::Ignore};
    prompt.defaultButton = prompt.buttons.at(1);
    // m_writeError is set only by acknowledge(false), so it means the gateway refused the line;
    // otherwise no confirmation came in time.
    m_openFailure = m_writeError ? WriteJournal::Failure::Refused : WriteJournal::Failure::NoAnswer;
    if (m_journal && m_openEntry != 0)
        m_journal->lineFailed(m_openEntry, m_openFailure);
    // The write clock stands still while the question is open.
    m_questionOpen = true;
    m_progress.holdTimer(kWriteMode);
    m_question = m_prompter.ask(prompt, [this, batch = m_batch](Prompt::Button answer) {
        // The answer belongs to a batch that has since been replaced, so it is dropped.
        if (batch != m_batch)
            return;
        m_questionOpen = false;
        switch (answer) {
        case Prompt::Button::Retry:
            m_progress.releaseTimer(kWriteMode);
            m_progress.setWritePosition(-1);
            m_writeOk = false;
            m_writeError = false;
            // The failed entry is closed as Refused or NoAnswer, and sendCurrent opens a new
            // journal entry for the same line.
            settle(m_openFailure == WriteJournal::Failure::Refused ? WriteJournal::Outcome::Refused
                                                                   : WriteJournal::Outcome::NoAnswer);
            if (!sendCurrent())
                stopForJournal(true);
            break;
        case Prompt::Button::Ignore:
            m_progress.releaseTimer(kWriteMode);
            settle(WriteJournal::Outcome::Ignored);
            // The skipped line is listed with CRLF, which marks it as skipped for interrupt.
            m_failures += current().caption + kCrLf;
            moveToNext();
            break;
        // Abort, Cancel and any other answer abandon the batch, and the entry is noted as Aborted.
        default:
            settle(WriteJournal::Outcome::Aborted);
            abandon();
            break;
        }
    });
}

void WriteQueue::moveToNext() {
    // Skipping the last line leaves nothing to send: the batch ends with the line listed as not written.
    if (m_index >= int(m_entries.size()) - 1) {
        finishBatch();
        return;
    }
    ++m_index;
    m_writeOk = false;
    m_writeError = false;
    m_progress.setPanelText(QStringLiteral("send data : ") + current().caption);
    if (!sendCurrent())
        stopForJournal(true);
}

void WriteQueue::abandon() {
    // The current caption ends the failure list shown in the error message, and the write progress
    // stops.
    m_failures += current().caption;
    m_running = false;
    m_progress.EndProgress(kWriteMode);
    m_progress.setPanelText(QStringLiteral("failed write to gateway"));
    m_prompter.ask(Prompt::info(QStringLiteral("Error"),
                                QStringLiteral("Error: can't write data to : ") + kCrLf + m_failures));
}
