/*
 * Builds one gateway command line by appending to a single text while check records the first
 * value that fails isFieldSafe, so callers can chain field, fields and raw and test text() once at
 * the end.
 */
#include "command_line.h"

CommandLine::CommandLine(QStringView codeAndAddress) : m_line(codeAndAddress.toString()) {
    check(codeAndAddress);
}

bool CommandLine::isFieldSafe(QStringView value) {
    for (const QChar c : value) {
        // Other_Control covers CR, LF, NUL and tab; a comma is refused because the gateway would
        // read it as a separator.
        if (c == QLatin1Char(',') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

void CommandLine::check(QStringView value) {
    // Only the first refusal is kept; later unsafe values leave unsafeValue() unchanged.
    if (!m_unsafe && !isFieldSafe(value))
        m_unsafe = value.toString();
}

CommandLine& CommandLine::field(QStringView value) {
    check(value);
    m_line += QLatin1Char(',');
    m_line += value;
    return *this;
}

CommandLine& CommandLine::fields(std::initializer_list<QStringView> values) {
    for (const QStringView value : values)
        field(value);
    return *this;
}

CommandLine& CommandLine::raw(QStringView value) {
    check(value);
    m_line += value;
    return *this;
}

std::optional<QString> CommandLine::text() const {
    if (m_unsafe)
        return std::nullopt;
    return m_line;
}
