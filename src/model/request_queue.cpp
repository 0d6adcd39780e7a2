/*
 * Sends read requests one at a time and advances on the loading bar's clock. start stores the
 * entries and sends the first one. Each progressTime tick runs onStep and then RequestStep.
 * onLineAnalysed is registered on the spool's ReadAnswer stage and sets m_answered when a line
 * holding the awaited text arrives. An unanswered entry is sent again until its tries pass
 * kMaxTries, and then the operator is asked whether to go on with the next entry. progressTimeEnd
 * runs onEnd, which enables the window again and emits the show signal picked from the current
 * command. The clock handlers and the prompt callback share m_index, m_answered and m_question.
 */
#include "request_queue.h"

#include "link/c_spooling.h"
#include "link/command_line.h"
#include "model/node_keys.h"
#include "progress/queue_progress_clock.h"
#include "seams/prompter.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
// The code of this queue's progress on the shared bar. onStep and onEnd ignore ticks that carry
// any other code.
constexpr int kQueueCode = 3;
const QString kGiveUpText = QStringLiteral("Can't get data from the gateway, please check your connection!.");
const QString kContinueText =
    QStringLiteral("Can't get data from the gateway,Press Yes button to continue!.");

// A plain substring test on the whole command. Only commands that pass it get a percentage added
// to the bar text.
bool mentionsAllocation(const QString& command) {
    for (const char* part : {"BCH", "SEL", "PRT", "PRF"})
        if (command.contains(QLatin1String(part)))
            return true;
    return false;
}
} // namespace

RequestQueue::RequestQueue(CSpooling& spool, QueueProgressClock& loadingBar, Prompter& prompter,
                           QObject* parent)
    : QObject(parent), m_spool(spool), m_bar(loadingBar), m_prompter(prompter) {
    // Every line the dispatcher analyses at the ReadAnswer stage reaches onLineAnalysed, whether
    // or not a read is running.
    m_spool.dispatcher().addObserver(ReplyDispatcher::Stage::ReadAnswer,
                                     [this](const QString& line) { onLineAnalysed(line); });
    connect(&m_bar, &QueueProgressClock::progressTime, this, [this](int code, int) { onStep(code); });
    connect(&m_bar, &QueueProgressClock::progressTimeEnd, this, &RequestQueue::onEnd);
}

QString RequestQueue::currentCommand() const {
    // Empty when m_index lies outside the entries.
    return m_index >= 0 && m_index < int(m_entries.size()) ? m_entries[std::size_t(m_index)].command
                                                           : QString();
}

bool RequestQueue::isRunning() const {
    // A read counts as running only while the bar is both visible and started.
    return m_bar.Visible() && m_bar.isStarted();
}

std::optional<QString> RequestQueue::readRequest(const QString& nodeKey) {
    // Only MOD, CDM, ERR and SIM keys get a request. "GRP03" or a bare port key gives none.
    if (!nodekeys::isPortNodeKey(nodeKey) && !nodekeys::isSimNodeKey(nodeKey))
        return std::nullopt;
    return CommandLine(QStringLiteral("R_") + nodeKey).text();
}

bool RequestQueue::startSingleRead(const QString& nodeKey, int budgetMs) {
    const std::optional<QString> request = readRequest(nodeKey);
    // The && stops at a missing request, so nothing is cancelled or sent then. The caption is
    // "Port n" from getTextPort.
    return request && start({{*request, getTextPort(nodeKey)}}, budgetMs);
}

bool RequestQueue::start(std::vector<Entry> entries, int budgetMs) {
    // A request carries its code and address only: one that is not field-safe would
    // split into two lines or shift the gateway's fields.
    const auto unsafe = [](const Entry& entry) { return !CommandLine(entry.command).isSafe(); };
    // The check runs before cancel(), so a refused batch leaves a running read untouched.
    if (entries.empty() || std::any_of(entries.begin(), entries.end(), unsafe))
        return false;
    cancel();
    m_entries = std::move(entries);
    // With kMaxTries 3, the first entry is sent at tries 2, retried at 3, retried at 4, and then
    // given up: three sends in all. Later entries start at 1 and get four sends.
    m_entries.front().tries = 2;
    m_answered = false;
    m_index = 0;
    sendCurrent();
    formEnable(false);
    m_bar.StartProgress(kQueueCode, budgetMs, int(m_entries.size()));
    m_bar.setText(QStringLiteral("Loading ") + m_entries.front().caption);
    return true;
}

void RequestQueue::cancel() {
    // An open question is dismissed first and the clock unpaused. std::exchange sets m_question to
    // 0 in the same step.
    if (m_question != 0) {
        m_prompter.dismiss(std::exchange(m_question, 0));
        m_bar.PauseProgress(false);
    }
    // Nothing to end when the bar is neither started nor visible.
    if (!m_bar.isStarted() && !m_bar.Visible())
        return;
    m_bar.EndProgress(kQueueCode);
    // formEnable(true) also hides the bar, so it runs only while the bar is still shown.
    if (m_bar.Visible())
        formEnable(true);
}

QString RequestQueue::interrupt(const QString& cause) {
    if (!m_bar.Visible() || m_entries.empty()) {
        cancel();
        return {};
    }
    const int count = int(m_entries.size());
    // Worked example: with 5 entries, m_index 2 and the current entry answered, the line says
    // "after 3 of 5 answers".
    const int current = std::clamp(m_index, 0, count - 1);
    const int answered = std::min(count, current + (m_answered ? 1 : 0));
    const QString line = QStringLiteral("Reading ") + m_entries[std::size_t(current)].caption +
                         QStringLiteral(" stopped by ") + cause + QStringLiteral(" after ") +
                         QString::number(answered) + QStringLiteral(" of ") + QString::number(count) +
                         QStringLiteral(" answers; nothing was changed on the gateway.");
    cancel();
    return line;
}

void RequestQueue::formEnable(bool enable) {
    // The bar's visibility is always the inverse of the window's enabled state.
    m_bar.setVisible(!enable);
    emit formEnableRequested(enable);
}

void RequestQueue::sendCurrent() {
    m_spool.SendCommand(currentCommand());
}

void RequestQueue::onLineAnalysed(const QString& line) {
    // The answer to "R_MOD11" is any line containing "MOD11".
    if (!m_bar.Visible() || m_entries.empty())
        return;
    // mid(2, 255) drops the "R_" prefix, so "R_MOD11" awaits "MOD11". An empty command awaits
    // nothing.
    const QString awaited = currentCommand().mid(2, 255);
    if (!awaited.isEmpty() && line.contains(awaited)) {
        m_answered = true;
        // The fast tick makes the next step follow almost at once instead of waiting out the
        // step's budget.
        m_bar.setProgressSpeed(kQueueCode, kAnswerTickMs);
    }
}

void RequestQueue::onStep(int code) {
    if (code != kQueueCode)
        return;
    // The normal speed is put back before the step, so a retry or the next entry gets the full
    // step time.
    m_bar.RestoreSpeed(kQueueCode);
    RequestStep();
    updateBarText();
}

void RequestQueue::updateBarText() {
    if (m_entries.empty())
        return;
    // The index is clamped to the last entry, so the text stays valid even when m_index has passed
    // the end.
    const Entry& entry = m_entries[std::size_t(std::min<int>(m_index, int(m_entries.size()) - 1))];
    QString text = QStringLiteral("Loading ") + entry.caption;
    if (mentionsAllocation(entry.command)) {
        // Example: index 3 of 8 entries gives 37.5, which std::lround rounds to "38%".
        const double done = double(m_index) / double(m_entries.size()) * 100.0;
        text += QStringLiteral("   ") + QString::number(std::lround(done)) + QLatin1Char('%');
    }
    m_bar.setText(text);
}

void RequestQueue::RequestStep() {
    const int count = int(m_entries.size());
    if (m_answered) {
        // The last entry was answered: the window is enabled and nothing more is sent. The show
        // signals come from onEnd.
        if (m_index >= count - 1) {
            formEnable(true);
            return;
        }
        m_answered = false;
        ++m_index;
        // Each following entry starts its tries at 1.
        m_entries[std::size_t(m_index)].tries = 1;
        sendCurrent();
        return;
    }
    // An index past the last entry ends the read with the give-up message.
    if (m_index > count - 1) {
        formEnable(true);
        m_prompter.ask(Prompt::info(QStringLiteral("info"), kGiveUpText));
        return;
    }
    Entry& current = m_entries[std::size_t(m_index)];
    if (current.tries > kMaxTries) {
        giveUp();
        return;
    }
    // Retry: take back this step's share of the bar and ask again.
    m_bar.setPercent(m_bar.g_PROG_PERCENT() - m_bar.writeStop());
    m_bar.SetProgress(m_bar.g_PROG_PERCENT());
    ++current.tries;
    m_answered = false;
    sendCurrent();
}

void RequestQueue::giveUp() {
    // Giving up on the last entry ends the whole read and tells the operator.
    if (m_index >= int(m_entries.size()) - 1) {
        formEnable(true);
        m_bar.EndProgress(kQueueCode);
        m_prompter.ask(Prompt::info(QStringLiteral("info"), kGiveUpText));
        return;
    }
    // The index moves on before the question is asked. Yes sends the next entry with tries 1, and
    // No ends the read.
    ++m_index;
    askToContinue();
}

void RequestQueue::askToContinue() {
    // The clock stands still while the question is open, so no step runs behind it.
    m_bar.PauseProgress(true);
    m_question =
        m_prompter.ask(Prompt::yesNo(QStringLiteral("info"), kContinueText, Prompt::Icon::Information),
                       [this](Prompt::Button answer) {
                           // The ticket is cleared first so that cancel() does not dismiss a
                           // question that is already closed.
                           m_question = 0;
                           m_bar.PauseProgress(false);
                           if (answer == Prompt::Button::Yes) {
                               m_entries[std::size_t(m_index)].tries = 1;
                               m_answered = false;
                               sendCurrent();
                               return;
                           }
                           formEnable(true);
                           m_bar.EndProgress(kQueueCode);
                       });
}

void RequestQueue::onEnd(int code) {
    if (code != kQueueCode)
        return;
    // The clock is ended before the current command is read; the emitted signals depend on that
    // command only.
    m_bar.EndProgress(kQueueCode);
    // When the entries' steps do not add up to exactly 100 % (six entries make
    // steps of 17 %), the end comes before the last step: the read is over all
    // the same, and the window must not stay disabled.
    if (m_bar.Visible())
        formEnable(true);
    const QString command = currentCommand();
    // mid(5) drops "R_" and the three kind letters: "R_MOD11" gives "11", and "R_SIM123" gives
    // "123".
    const QString address = command.mid(5);
    // The tests are independent, so a command holding several of these substrings emits each
    // matching signal.
    if (command.contains(QLatin1String("MOD")))
        emit showPortRequested(address);
    if (command.contains(QLatin1String("SIM")))
        emit showSimRequested(address);
    if (command.contains(QLatin1String("SYS")) || command.contains(QLatin1String("ISD")))
        emit showIsdnRequested();
    if (command.contains(QLatin1String("PRT")) || command.contains(QLatin1String("PRF")) ||
        command.contains(QLatin1String("BCH")))
        emit showAllocationRequested();
}
