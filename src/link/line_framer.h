#pragma once

#include <QByteArray>
#include <QByteArrayView>

// Cuts a received byte stream into lines. Only a carriage return ends a line; a
// NUL right after it is dropped, even when the NUL arrives in the next chunk; a
// line feed is ordinary text. A line that grows past kMaxLineBytes without a
// carriage return keeps its first kMaxLineBytes bytes, so a peer that never ends
// its line cannot exhaust memory.
class LineFramer {
public:
    static constexpr qsizetype kMaxLineBytes = 64 * 1024;

    // Calls onLine(QByteArrayView line) for every complete line in the chunk, in order.
    template <class OnLine> void feed(QByteArrayView chunk, OnLine&& onLine) {
        if (m_dropLeadingNul && !chunk.isEmpty()) {
            if (chunk.front() == '\0')
                chunk = chunk.sliced(1);
            m_dropLeadingNul = false;
        }
        while (!chunk.isEmpty()) {
            const qsizetype cr = chunk.indexOf('\r');
            if (cr < 0) {
                append(chunk);
                return;
            }
            emitLine(chunk.first(cr), onLine);
            chunk = chunk.sliced(cr + 1);
            if (chunk.isEmpty())
                m_dropLeadingNul = true;
            else if (chunk.front() == '\0')
                chunk = chunk.sliced(1);
        }
    }

    void clear() {
        m_buffer.clear();
        m_dropLeadingNul = false;
    }
    const QByteArray& pending() const { return m_buffer; }

private:
    template <class OnLine> void emitLine(QByteArrayView tail, OnLine& onLine) {
        if (m_buffer.isEmpty()) {
            onLine(tail.first(std::min(tail.size(), kMaxLineBytes)));
            return;
        }
        append(tail);
        const QByteArray line = std::exchange(m_buffer, {});
        onLine(QByteArrayView(line));
    }
    void append(QByteArrayView bytes) {
        const qsizetype room = kMaxLineBytes - m_buffer.size();
        if (room > 0)
            m_buffer.append(bytes.first(std::min(room, bytes.size())));
    }

    QByteArray m_buffer;
    bool m_dropLeadingNul = false;
};
