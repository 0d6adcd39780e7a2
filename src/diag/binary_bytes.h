#pragma once

#include <QByteArray>
#include <QStringView>
#include <optional>

namespace diag {

// The bytes of the debug page's "Binary" text: fields between commas, taken
// up to the first empty one. A field of decimal digits is a decimal value; a
// field of hexadecimal digits that is not all decimal ("0D", "FF") is read as
// hexadecimal; each value lies from 0 to 255. Anything else (signs, blanks,
// exponents, larger values), or no field at all, gives nothing.
std::optional<QByteArray> binaryBytes(QStringView text);

} // namespace diag
