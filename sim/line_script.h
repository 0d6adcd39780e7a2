#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>

namespace gwsim {

// Replies chosen per received line, in place of the gateway's own answer: any
// lines (also none at all), after a delay. Used to try the console's
// command-file loader and debug tools against exact answers.
struct ScriptedReply {
    QStringList lines; // empty: the line gets no answer
    int delayMs = 0;
};

class LineScript {
public:
    void set(const QString& line, ScriptedReply reply) { m_replies.insert(line, std::move(reply)); }
    void clear() { m_replies.clear(); }
    const ScriptedReply* find(const QString& line) const {
        const auto it = m_replies.constFind(line);
        return it == m_replies.constEnd() ? nullptr : &*it;
    }

private:
    QHash<QString, ScriptedReply> m_replies;
};

// The bytes received on each channel exactly as they came (0 TCP, 1 pty), up
// to kLimit bytes each, so raw writes can be checked byte for byte.
class RawCapture {
public:
    static constexpr qsizetype kLimit = 16 << 20;
    void append(int channel, const QByteArray& bytes) {
        QByteArray& to = m_bytes[std::size_t(channel)];
        to.append(bytes.first(std::min(bytes.size(), std::max<qsizetype>(0, kLimit - to.size()))));
    }
    const QByteArray& bytes(int channel) const { return m_bytes[std::size_t(channel)]; }
    void clear() { m_bytes = {}; }

private:
    std::array<QByteArray, 2> m_bytes;
};

} // namespace gwsim
