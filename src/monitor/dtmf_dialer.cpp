/*
 * Sends DTMF digit strings into a port's call as C_TGN lines through the spool and paces them with
 * two timers. send splits the text into alternating digit and pause segments. Dial sends one digit
 * segment and starts the tick timer, whose progress runs to 100 and then judges success or failure
 * from what the terminator handler noted. segmentEnded then starts the pause timer or ends the
 * sequence, and onPause moves on to the next digit segment. m_sending, m_formEnabled and m_blocked
 * gate every new send; Exit and endSequence return the dialer to idle, and stored numbers live in
 * the settings file's DTMF section.
 */
#include "dtmf_dialer.h"

#include "link/c_spooling.h"
#include "link/reply_dispatcher.h"
#include "monitor/dtmf_tones.h"
#include "monitor/monitor_commands.h"
#include "seams/prompter.h"
#include "seams/timer_source.h"
#include "seams/tone_player.h"
#include "settings/settings_file.h"

#include <algorithm>

namespace {

const QString kDialerSection = QStringLiteral("DTMF");

// P counts as a dial character here; pressKey and Dial shut it out themselves, since it only means
// a pause inside a sequence.
bool isDialChar(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('*') ||
           c == QLatin1Char('#') || (c >= QLatin1Char('A') && c <= QLatin1Char('D')) || c == QLatin1Char('P');
}

} // namespace

DtmfDialer::DtmfDialer(CSpooling& spool, TimerSource& timers, Prompter& prompter, TonePlayer& tones,
                       QString settingsPath, PortKeys portKeys, QObject* parent)
    : QObject(parent), m_spool(spool), m_prompter(prompter), m_tones(&tones),
      m_settingsPath(std::move(settingsPath)), m_portKeys(std::move(portKeys)), m_tick(timers.createTimer()),
      m_pause(timers.createTimer()) {
    m_tick->setInterval(kTickMs);
    m_pause->setInterval(kPauseMs);
    connect(m_tick.get(), &Timer::timeout, this, &DtmfDialer::onTick);
    connect(m_pause.get(), &Timer::timeout, this, &DtmfDialer::onPause);
    readStoredNumbers();
}

DtmfDialer::~DtmfDialer() = default;

void DtmfDialer::registerCodes(ReplyDispatcher& dispatcher) {
    // Answers count only while a segment is pending, so a terminator that arrives after a timeout
    // or Exit changes nothing. OkHash is ignored, and any terminator other than EndHash counts as
    // an error.
    dispatcher.addTerminatorHandler([this](ReplyDispatcher::Terminator kind, const QString&) {
        if (!m_pending || kind == ReplyDispatcher::Terminator::OkHash)
            return;
        if (kind == ReplyDispatcher::Terminator::EndHash)
            m_endSeen = true;
        else
            m_errorSeen = true;
        // Only noted here: the bar's next tick finds the answer and finishes
        // quickly from there, which paces the segments.
    });
}

void DtmfDialer::show() {
    readStoredNumbers();
    m_shown = true;
    emit changed();
}

// Stops both timers and the tone queue and clears the sequence, so no further segment is dialled.
// With m_pending false, late answers are ignored, and the form is enabled again before the panel
// hides.
void DtmfDialer::Exit() {
    m_pause->stop();
    m_segments.clear();
    m_position = 0;
    m_pending = false;
    m_sending = false;
    m_tones->stop();
    EndProgress();
    DisableForm(true);
    m_log.clear();
    m_shown = false;
    emit changed();
    emit exitRequested();
}

QStringList DtmfDialer::portList() const {
    QStringList list;
    for (int i = 1; i <= kPortCount; ++i)
        list << QStringLiteral("Port %1").arg(i);
    return list;
}

void DtmfDialer::setPortIndex(int index) {
    if (index < 0 || index >= kPortCount || index == m_portIndex)
        return;
    m_portIndex = index;
    emit changed();
}

// "2" selects index 1. A text that is not a number is ignored, and setPortIndex rejects a number
// outside 1..32.
void DtmfDialer::SelectPort(const QString& number) {
    bool ok = false;
    const int port = number.trimmed().toInt(&ok);
    if (ok)
        setPortIndex(port - 1);
}

// The key is taken from the current key list at the moment of sending; an index beyond that list
// gives an empty key.
QString DtmfDialer::portKey() const {
    const QStringList keys = m_portKeys ? m_portKeys() : QStringList();
    return keys.value(m_portIndex);
}

// An empty text passes, so send has to deal with an empty segment list itself.
bool DtmfDialer::isDialString(QStringView text) {
    return text.size() <= kMaxDigits && std::all_of(text.begin(), text.end(), isDialChar);
}

void DtmfDialer::refuseDialString(const QString& text, const QString& what) {
    // The fields take what is typed: a text that is no dial string is refused
    // here, with the reason, never sent or stored in part.
    m_prompter.ask(Prompt::info(QStringLiteral("DTMF"),
                                QStringLiteral("The DTMF string \"") + text +
                                    QStringLiteral("\" cannot be ") + what +
                                    QStringLiteral(": it may hold only the digits 0-9, *, #, A-D and P (a "
                                                   "one-second pause), at most 16 characters.")));
}

// Used for numbers read from the settings: "12-34x" becomes "1234", where Store would refuse that
// text.
QString DtmfDialer::dialStringOf(QStringView text) {
    QString result;
    for (QChar c : text)
        if (isDialChar(c) && result.size() < kMaxDigits)
            result += c;
    return result;
}

// Runs of digits and runs of P alternate: "12P34PP5" gives 12, pause 1, 34, pause 2, 5. A pause
// segment starts at "0" and counts up one per P. Beyond kSlots, only the first 31 segments are
// kept.
std::vector<DtmfDialer::Segment> DtmfDialer::parseSegments(QStringView text) {
    std::vector<Segment> segments;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool pause = text[i] == QLatin1Char('P');
        if (segments.empty() || segments.back().pause != pause)
            segments.push_back({pause, pause ? QStringLiteral("0") : QString()});
        Segment& current = segments.back();
        if (pause)
            current.text = QString::number(current.text.toInt() + 1);
        else
            current.text += text[i];
    }
    if (segments.size() > std::size_t(kSlots))
        segments.resize(std::size_t(kSlots));
    return segments;
}

// Values from the file are cleaned with dialStringOf rather than refused.
void DtmfDialer::readStoredNumbers() {
    const SettingsFile settings(m_settingsPath);
    for (int i = 0; i < kStoredNumbers; ++i)
        m_stored[std::size_t(i)] =
            dialStringOf(settings.get(kDialerSection, QStringLiteral("number%1").arg(i)));
    emit storedNumbersChanged();
}

bool DtmfDialer::Store(int i, const QString& text) {
    if (i < 0 || i >= kStoredNumbers)
        return false;
    if (!isDialString(text)) {
        refuseDialString(text, QStringLiteral("stored"));
        return false;
    }
    // When the write fails, the shown number stays as it was and no signal is emitted.
    SettingsFile settings(m_settingsPath);
    if (!settings.set(kDialerSection, QStringLiteral("number%1").arg(i), text))
        return false;
    m_stored[std::size_t(i)] = text;
    emit storedNumbersChanged();
    return true;
}

void DtmfDialer::pressKey(QChar key) {
    // A key press is a one-segment sequence: the segments are cleared so that segmentEnded finds
    // nothing after it and ends the sequence.
    if (!m_formEnabled || m_blocked || m_sending || !isDialChar(key) || key == QLatin1Char('P'))
        return;
    playTone(key);
    m_segments.clear();
    m_position = 0;
    m_sending = true;
    Dial(QString(key));
}

bool DtmfDialer::send(const QString& text) {
    if (!m_formEnabled || m_blocked || m_sending)
        return false;
    if (!isDialString(text)) {
        refuseDialString(text, QStringLiteral("sent"));
        return false;
    }
    // A leftover pause timer is stopped before the new segments replace the old ones.
    m_pause->stop();
    m_segments = parseSegments(text);
    m_position = 0;
    // An empty text gives no segments and sends nothing.
    if (m_segments.empty())
        return false;
    m_sending = true;
    // A leading pause sends nothing yet, so the form is locked here rather than by StartProgress;
    // onPause then dials segment 1.
    if (m_segments.front().pause) {
        DisableForm(false);
        m_pause->start(m_segments.front().text.toInt() * kPauseMs);
    } else {
        Dial(m_segments.front().text);
    }
    return true;
}

bool DtmfDialer::Dial(const QString& digits) {
    if (digits.isEmpty())
        return false;
    // The flags are reset for each segment, so an answer noted for an earlier segment cannot
    // finish this one.
    m_pending = true;
    m_endSeen = false;
    m_errorSeen = false;
    m_lastSent = digits;
    const bool safe = isDialString(digits) && !digits.contains(QLatin1Char('P'));
    const QString line =
        safe ? monitorcommands::lineWithTrailingComma(u"C_TGN", portKey(), {QStringLiteral("1"), digits})
             : QString();
    if (line.isEmpty()) {
        // Nothing can be sent for this port: the error shows at once.
        m_pending = false;
        fail();
        endSequence();
        return true;
    }
    m_spool.SendCommand(line);
    StartProgress();
    // Every character raises keyPlaying for the keypad focus, but A to D play no tone here.
    for (QChar c : digits) {
        emit keyPlaying(c);
        if (c < QLatin1Char('A') || c > QLatin1Char('D'))
            playTone(c);
    }
    return true;
}

void DtmfDialer::playTone(QChar key) {
    const QString name = dtmftones::toneName(key);
    if (!name.isEmpty())
        m_tones->play(dtmftones::tone(name), dtmftones::kSampleRate);
}

// Each segment starts again at 0% with step 1 and a kTickMs tick, because onTick may have left the
// fast step and interval of the previous segment.
void DtmfDialer::StartProgress() {
    m_tick->stop();
    m_step = 1;
    m_percent = 0;
    m_tick->start(kTickMs);
    DisableForm(false);
    emit changed();
}

void DtmfDialer::EndProgress() {
    m_tick->stop();
    m_percent = 0;
    emit changed();
}

int DtmfDialer::tickInterval() const {
    return m_tick->interval();
}

bool DtmfDialer::isPausing() const {
    return m_pause->isActive();
}

// With no answer, the bar climbs by one per 160 ms tick and finishes on the 100th tick, 16 s after
// sending. Once END# or ERROR# is noted, the step becomes 10 and the tick 1 ms, so the rest takes
// only milliseconds.
void DtmfDialer::onTick() {
    if (m_percent < 99) {
        m_percent = std::min(100, m_percent + m_step);
        if (m_endSeen || m_errorSeen) {
            m_step = kFastStep;
            m_tick->setInterval(kFastTickMs);
        }
        emit changed();
        return;
    }
    m_percent = 100;
    m_tick->stop();
    m_pending = false;
    // Success needs END# and no ERROR#; a timeout with neither also fails. The next segment
    // follows either way.
    if (!m_errorSeen && m_endSeen) {
        m_log += m_lastSent;
    } else {
        fail();
    }
    segmentEnded();
    emit changed();
}

void DtmfDialer::fail() {
    m_prompter.ask(Prompt::info(QStringLiteral("DTMF"), QStringLiteral("Error send number!!")));
}

// Segments alternate, so after digits only a pause or the end can follow; a pause of n seconds
// waits n × 1000 ms.
void DtmfDialer::segmentEnded() {
    ++m_position;
    if (m_position < int(m_segments.size()) && m_segments[std::size_t(m_position)].pause) {
        m_pause->start(m_segments[std::size_t(m_position)].text.toInt() * kPauseMs);
        return;
    }
    endSequence();
}

void DtmfDialer::onPause() {
    m_pause->stop();
    ++m_position;
    // If a queue started during the pause, the sequence ends instead of dialling.
    if (m_blocked || m_position >= int(m_segments.size()) || m_segments[std::size_t(m_position)].pause) {
        endSequence();
        return;
    }
    Dial(m_segments[std::size_t(m_position)].text);
}

void DtmfDialer::endSequence() {
    m_sending = false;
    m_segments.clear();
    m_position = 0;
    DisableForm(true);
    emit changed();
}

// The argument is the new enabled state: DisableForm(false) locks the keypad and send buttons, and
// DisableForm(true) frees them.
void DtmfDialer::DisableForm(bool enable) {
    if (m_formEnabled == enable)
        return;
    m_formEnabled = enable;
    emit changed();
}

void DtmfDialer::setBlocked(bool blocked) {
    if (m_blocked == blocked)
        return;
    m_blocked = blocked;
    emit changed();
}
