#pragma once

#include <QString>

// What the dispatcher and the link need of the debug console: its switches and
// a place to echo lines. Without a tap, debugging is off and analysis on.
class DebugTap {
public:
    virtual ~DebugTap() = default;
    virtual bool debugEnabled() const = 0;   // "Enable Debug"
    virtual bool analyzeEnabled() const = 0; // "Enable Analyze"
    virtual bool showSent() const = 0;       // "Show send CMD"
    virtual void echoReceived(const QString& line) = 0;
    virtual void echoSent(const QString& line, bool fRemote) = 0;
};

// A network peer that receives a copy of every analysed line.
class ForwardingPeer {
public:
    virtual ~ForwardingPeer() = default;
    virtual bool isConnected() const = 0;
    virtual void forward(const QString& line) = 0;
};

// Sees every line the link sends and every complete line it receives, before
// analysis (a session recorder).
class LineRecorder {
public:
    virtual ~LineRecorder() = default;
    virtual void lineReceived(const QString& line) = 0;
    virtual void lineSent(const QString& line, bool fRemote) = 0;
};
