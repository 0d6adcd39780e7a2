#pragma once

#include <QString>
#include <optional>

// Checks shared by the settings editors before a value may become a field of
// a command line.
namespace editorfields {

// True when the text holds no "," and no control character: such a value
// would shift the later fields or end the line and start another command.
bool isFieldSafe(const QString& text);

// The value of a whole decimal number (digits only, spaces around allowed);
// nothing for "3,4", "3.5", "-1", "08:3" or an empty text.
std::optional<long long> wholeNumber(const QString& text);

// The value of a whole number, or 0 for an empty text; nothing otherwise.
std::optional<long long> wholeNumberOrZero(const QString& text);

// Title of every validation box of the editors.
inline const QString kValidationTitle = QStringLiteral("Palvex message");

} // namespace editorfields
