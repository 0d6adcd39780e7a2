#include "diagnostics.h"

#include "link/c_spooling.h"
#include "seams/prompter.h"
#include "settings/history_list.h"
#include "settings/settings_file.h"

#include <QDir>
#include <QSerialPort>
#include <algorithm>

Diagnostics::Diagnostics(const Parts& parts, QObject* parent)
    : QObject(parent), m_paths(parts.paths), m_prompter(parts.prompter), m_spool(parts.spool),
      m_log(parts.timers), m_console(parts.spool, m_log, parts.prompter),
      m_forwarder(parts.timers, parts.prompter),
      m_loader(parts.spool, parts.writes, parts.progress, parts.prompter),
      m_replayer(parts.spool, parts.timers) {
    CSpooling& spool = parts.spool;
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

    // Binary goes to the serial line only.
    m_console.setByteSink([serial](const QByteArray& bytes) {
        return serial->isOpen() && serial->write(bytes) == bytes.size();
    });
    const QString historyFile = m_paths.historyFile();
    m_console.setFilterMemory([historyFile](const QString& text) {
        historylist::Remember(historyFile, QStringLiteral("DBGFilter"), text);
    });
}

Diagnostics::~Diagnostics() {
    m_spool.setLineRecorder(nullptr);
    m_spool.setDebugTap(nullptr);
    m_spool.dispatcher().setForwardingPeer(nullptr);
}

bool Diagnostics::startRecording(const QString& path) {
    m_spool.setLineRecorder(nullptr);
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
    if (m_recorder.stop())
        return true;
    m_prompter.ask(
        Prompt::error(QStringLiteral("Record"),
                      QStringLiteral("Can't save the recording to %1\r\n%2.")
                          .arg(QDir::toNativeSeparators(m_recorder.path()), m_recorder.errorString())));
    return false;
}

bool Diagnostics::startReplay(const QString& path, bool recordedPace) {
    QString why;
    auto lines = SessionRecorder::read(path, &why);
    if (lines && std::none_of(lines->begin(), lines->end(),
                              [](const SessionLine& line) { return line.direction == QLatin1Char('R'); })) {
        lines.reset();
        why = QStringLiteral("it holds no received line");
    }
    if (!lines) {
        m_prompter.ask(
            Prompt::error(QStringLiteral("Replay"),
                          QStringLiteral("Can't replay %1\r\n%2.").arg(QDir::toNativeSeparators(path), why)));
        return false;
    }
    m_replayer.start(std::move(*lines), recordedPace);
    return true;
}
