#pragma once

#include <QList>
#include <QString>

// One line of the debug console and the colour it is shown in.
struct LogEntry {
    enum class Kind : quint8 { Received, Sent, PeerSent };
    QString text;
    Kind kind = Kind::Received;

    bool operator==(const LogEntry&) const = default;

    struct Rgb {
        int red, green, blue;
    };
    // Received lines yellow, the console's own sent lines light green, a peer's light red.
    static constexpr Rgb colour(Kind kind) {
        switch (kind) {
        case Kind::Received:
            return {255, 255, 0};
        case Kind::Sent:
            return {100, 255, 100};
        case Kind::PeerSent:
            return {255, 100, 100};
        }
        return {255, 255, 255};
    }
};

// What the view does at one flush: empty itself (the limit was reached),
// drop lines from the front (the safety cap), then append the lines.
struct LogBatch {
    bool clearFirst = false;
    int dropFront = 0;
    QList<LogEntry> entries;
};
