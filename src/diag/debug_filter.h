#pragma once

#include "wildcard_pattern.h"

#include <QString>
#include <array>

// The filter in force on the debug console (g_DBG_Filter): patterns between
// "|" characters, cut by the message field splitter, of which slots 0 to 6
// count. The splitter's end marker "<end>" takes the slot after the last
// pattern, so it is a pattern like any other. Each slot is compiled once, when
// the filter is set, as "*" + slot + "*".
class DebugFilter {
public:
    static constexpr int kSlots = 7;

    DebugFilter() { set(QString()); }
    explicit DebugFilter(const QString& filter) { set(filter); }

    void set(const QString& filter);
    const QString& text() const { return m_text; }
    const QString& slot(int i) const { return m_slots[std::size_t(i)]; }

    // True when the line is to be hidden: in Normal mode when it contains one
    // of the patterns, in Invert mode when it contains none.
    bool hides(QStringView line, bool invert) const;

private:
    QString m_text;
    std::array<QString, kSlots> m_slots;
    std::array<WildcardPattern, kSlots> m_patterns;
};
