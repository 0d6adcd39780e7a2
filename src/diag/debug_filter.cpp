#include "debug_filter.h"

#include "link/message_grammar.h"

void DebugFilter::set(const QString& filter) {
    m_text = filter;
    m_slots = {};
    // The field splitter keeps a leading separator in the first field and puts
    // the end marker after the last field. It refuses more than 50 fields, and
    // only the first seven slots matter, so cut those out directly.
    int slot = 0;
    qsizetype p = -1;
    qsizetype q = filter.indexOf(QLatin1Char('|'), 1);
    while (slot < kSlots) {
        if (q < 0) {
            m_slots[std::size_t(slot++)] = filter.sliced(p + 1);
            if (slot < kSlots)
                m_slots[std::size_t(slot)] = kEndMarker;
            break;
        }
        m_slots[std::size_t(slot++)] = filter.sliced(p + 1, q - p - 1);
        p = q;
        q = filter.indexOf(QLatin1Char('|'), p + 1);
    }
    for (int i = 0; i < kSlots; ++i) {
        const QString& s = m_slots[std::size_t(i)];
        m_patterns[std::size_t(i)] =
            s.isEmpty() ? WildcardPattern() : WildcardPattern(QLatin1Char('*') + s + QLatin1Char('*'));
    }
}

bool DebugFilter::hides(QStringView line, bool invert) const {
    for (int i = 0; i < kSlots; ++i) {
        if (!m_slots[std::size_t(i)].isEmpty() && m_patterns[std::size_t(i)].matches(line))
            return !invert;
    }
    return invert;
}
