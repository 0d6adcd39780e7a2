#include "diagnostics.h"

#include "link/c_spooling.h"
#include "model/write_queue.h"
#include "seams/prompter.h"
#include "settings/history_list.h"
#include "settings/session_settings.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QSerialPort>
#include <algorithm>

Diagnostics::Diagnostics(const Parts& parts, QObject* parent)
    : QObject(parent), m_paths(parts.paths), m_prompter(parts.prompter), m_spool(parts.spool),
      m_writes(parts.writes), m_log(parts.timers), m_console(parts.spool, m_log, parts.prompter),
      m_forwarder(parts.timers, parts.prompter),
      m_loader(parts.spool, parts.writes, parts.progress, parts.prompter),
      m_replayer(parts.spool, parts.timers),
      m_journal(parts.paths.inDataDir(QLatin1String(WriteJournalStore::kFileName))),
      m_journalTable(m_journal), m_directWrites(m_journal, parts.timers) {
    CSpooling& spool = parts.spool;
    connectJournal(parts.esn);
    spool.setDebugTap(&m_log);
    spool.dispatcher().setForwardingPeer(&m_forwarder);
    m_loader.registerWith(spool.dispatcher());

    // The link bounds its reads itself, over either transport.
    QSerialPort* serial = &parts.serial;
    m_forwarder.setSender([&spool](const QString& line) { spool.SendCommand(line, true); });
    m_forwarder.setGatewayBacklog([&spool]() -> qint64 { return spool.pendingSendBytes(); });
    connect(&spool, &CSpooling::onSplAction, &m_forwarder, [this](int code) {
        if (code == CSpooling::NetSendComplete)
            m_forwarder.resumeReading();
    });
    connect(&spool, &CSpooling::onSplAction, this, [this](int code) {
        if (code == CSpooling::NetConnected || code == CSpooling::NetClosedByPeer ||
            code == CSpooling::NetError)
            linkChanged();
    });
    connect(serial, &QSerialPort::bytesWritten, &m_forwarder, &NetForwarder::resumeReading);
    const QString address = SettingsFile(m_paths.settingsFile())
                                .get(QLatin1String(kForwardSection), QLatin1String(kListenAddressKey));
    QHostAddress listenOn(address.trimmed());
    if (!address.trimmed().isEmpty() && !listenOn.isNull())
        m_forwarder.setListenAddress(listenOn);

    // Binary goes to the serial line only, through the link, which has the journal note the bytes first.
    m_console.setByteSink([&spool](const QByteArray& bytes) { return spool.SendBytes(bytes); });
    const QString historyFile = m_paths.historyFile();
    m_console.setFilterMemory([historyFile](const QString& text) {
        historylist::Remember(historyFile, QStringLiteral("DBGFilter"), text);
    });

    // The limit is met inside the link's send or receive path: stop and tell from the event loop.
    connect(&m_recorder, &SessionRecorder::limitReached, this, &Diagnostics::recordingFull,
            Qt::QueuedConnection);
    connect(&m_replayer, &SessionReplayer::finished, this, &Diagnostics::replayFinished);
}

void Diagnostics::connectJournal(const std::function<QString()>& esn) {
    m_journal.setGatewaySource([this, esn] {
        WriteJournalStore::Gateway gateway;
        gateway.esn = esn ? esn() : QString();
        if (m_spool.ConnectMode() == QLatin1String("NET"))
            gateway.address = m_spool.hostAddress() + QLatin1Char(':') + QString::number(m_spool.hostPort());
        else if (m_spool.ConnectMode() == QLatin1String("COM"))
            gateway.address = m_spool.serialDevice();
        return gateway;
    });
    m_writes.setJournal(&m_journal);
    // What goes to the gateway outside the write queue (monitor, SEND, Binary, a forwarding peer) and
    // the link judges worth noting is noted on its way out.
    m_spool.setSendGuard(
        [this](const QString& noted, SendPath path) { return m_directWrites.lineSending(noted, path); });
    connect(&m_writes, &WriteQueue::unclaimedAcknowledgement, &m_directWrites,
            &DirectWriteJournal::acknowledged);
    connect(
        &m_directWrites, &DirectWriteJournal::lineRefused, this,
        [this](const QString& text) { m_prompter.ask(Prompt::error(QStringLiteral("Error"), text)); },
        Qt::QueuedConnection);
    // A line the journal cannot note is not sent (the write queue says so); an outcome it cannot
    // write is told here, once, after the step that found it.
    connect(
        &m_journal, &WriteJournalStore::problem, this,
        [this](const QString& text) {
            m_prompter.ask({QStringLiteral("Warning"), text, Prompt::Icon::Warning});
        },
        Qt::QueuedConnection);
}

Diagnostics::~Diagnostics() {
    m_writes.setJournal(nullptr);
    m_spool.setSendGuard({});
    m_spool.setLineRecorder(nullptr);
    m_spool.setDebugTap(nullptr);
    m_spool.dispatcher().setForwardingPeer(nullptr);
}

namespace {

QString sizeText(qint64 bytes) {
    if (bytes % (1024 * 1024) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (1024 * 1024));
    return QStringLiteral("%1 KiB").arg((bytes + 1023) / 1024);
}

} // namespace

bool Diagnostics::startRecording(const QString& path) {
    m_spool.setLineRecorder(nullptr);
    // A recording must stay small enough to be replayed.
    m_recorder.setLimitBytes(
        std::min(sessionsettings::recordLimitBytes(m_paths.settingsFile()), SessionRecorder::kMaxReadBytes));
    if (!m_recorder.start(path)) {
        m_prompter.ask(Prompt::error(QStringLiteral("Record"),
                                     QStringLiteral("Can't record to %1\r\n%2.")
                                         .arg(QDir::toNativeSeparators(path), m_recorder.errorString())));
        return false;
    }
    m_spool.setLineRecorder(&m_recorder);
    return true;
}

bool Diagnostics::stopRecording() {
    m_spool.setLineRecorder(nullptr);
    if (!m_recorder.isRecording())
        return false;
    const bool saved = m_recorder.stop();
    emit recordingStopped();
    if (saved)
        return true;
    m_prompter.ask(
        Prompt::error(QStringLiteral("Record"),
                      QStringLiteral("Can't save the recording to %1\r\n%2.")
                          .arg(QDir::toNativeSeparators(m_recorder.path()), m_recorder.errorString())));
    return false;
}

void Diagnostics::recordingFull() {
    // The recording that reached its limit may have been stopped meanwhile.
    if (!m_recorder.isRecording() || !m_recorder.isFull())
        return;
    // A file that cannot be saved is told instead, by stopRecording().
    if (!stopRecording())
        return;
    Prompt told = Prompt::info(
        QStringLiteral("Record"),
        QStringLiteral("Recording to %1 stopped\r\nthe file reached its limit of %2; "
                       "the lines recorded until then are saved.")
            .arg(QDir::toNativeSeparators(m_recorder.path()), sizeText(m_recorder.limitBytes())));
    told.icon = Prompt::Icon::Warning;
    m_prompter.ask(told);
}

bool Diagnostics::startReplay(const QString& path, bool recordedPace) {
    QString why;
    auto reader = std::make_unique<SessionReader>();
    std::optional<SessionLine> first;
    if (reader->open(path, &why)) {
        // The first slice's worth of the file is read now, so a small file
        // without a received line is told before a running replay ends.
        SessionLine line;
        qint64 budget = SessionReplayer::kBytesPerSlice;
        switch (reader->nextReceived(line, budget)) {
        case SessionReader::Status::Line:
            first = std::move(line);
            break;
        case SessionReader::Status::More:
            break;
        case SessionReader::Status::End:
            why = QStringLiteral("it holds no received line");
            break;
        case SessionReader::Status::Failed:
            why = QStringLiteral("it cannot be read (%1)").arg(reader->errorString());
            break;
        }
    }
    if (!why.isEmpty()) {
        m_prompter.ask(
            Prompt::error(QStringLiteral("Replay"),
                          QStringLiteral("Can't replay %1\r\n%2.").arg(QDir::toNativeSeparators(path), why)));
        return false;
    }
    m_replayPath = path;
    m_replayer.start(std::move(reader), recordedPace, std::move(first));
    return true;
}

void Diagnostics::replayFinished(bool completed) {
    if (completed || m_replayer.errorString().isEmpty())
        return;
    m_prompter.ask(Prompt::error(QStringLiteral("Replay"),
                                 QStringLiteral("Can't replay %1\r\n%2.")
                                     .arg(QDir::toNativeSeparators(m_replayPath), m_replayer.errorString())));
}
