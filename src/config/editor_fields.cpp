/*
 * Parses whole numbers typed into editor fields and passes the field-safety check on to the
 * command-line rules.
 */
#include "editor_fields.h"

#include "link/command_line.h"

namespace editorfields {

bool isFieldSafe(const QString& text) {
    return CommandLine::isFieldSafe(text);
}

std::optional<long long> wholeNumber(const QString& text) {
    const QString t = text.trimmed();
    // At most 15 digits keeps value * 10 + digit within long long, so the loop cannot overflow.
    if (t.isEmpty() || t.size() > 15)
        return std::nullopt;
    long long value = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Only a blank text becomes 0; " 7 " still gives 7 through wholeNumber.
std::optional<long long> wholeNumberOrZero(const QString& text) {
    if (text.trimmed().isEmpty())
        return 0;
    return wholeNumber(text);
}

} // namespace editorfields
