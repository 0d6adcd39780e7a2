#pragma once

// Small fakes of the debug console and the net-forwarding peer, shared by the
// link suites. Both write what happens to them into a journal, so a test can
// assert the exact order of the dispatcher's steps.

#include "link/link_taps.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// The debug page's switches and its echo, as seen by the dispatcher and the link.
class RecordingDebugTap : public DebugTap {
public:
    explicit RecordingDebugTap(QStringList& journal) : m_journal(journal) {}

    bool debugEnabled() const override { return debug; }
    bool analyzeEnabled() const override { return analyze; }
    bool showSent() const override { return showSentCmd; }
    void echoReceived(const QString& line) override { m_journal << QStringLiteral("echo:") + line; }
    void echoSent(const QString& line, bool fRemote) override {
        m_journal << QStringLiteral("sent:%1:%2")
                         .arg(fRemote ? QStringLiteral("remote") : QStringLiteral("own"), line);
    }

    bool debug = true;       // "Enable Debug"
    bool analyze = true;     // "Enable Analyze"
    bool showSentCmd = true; // "Show send CMD"

private:
    QStringList& m_journal;
};

class RecordingForwardingPeer : public ForwardingPeer {
public:
    explicit RecordingForwardingPeer(QStringList& journal) : m_journal(journal) {}

    bool isConnected() const override { return connected; }
    void forward(const QString& line) override { m_journal << QStringLiteral("forward:") + line; }

    bool connected = true;

private:
    QStringList& m_journal;
};

// A byte string with embedded NULs, sized by the literal rather than by strlen.
template <std::size_t N> QByteArray bytes(const char (&text)[N]) {
    return QByteArray(text, qsizetype(N - 1));
}
