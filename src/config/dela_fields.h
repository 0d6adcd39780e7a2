#pragma once

#include <QString>

// The two values of a DELA entry as the gateway takes them: the OUT/IN number
// and the extension number are each 1 to 50 decimal digits. Every path that
// sends or imports an entry judges it here, so they all refuse the same values
// with the same words.
namespace delafields {

enum class Field { Number, Extension };

// "the IN/OUT number", "the extention number" (as the page's messages name them).
QString caption(Field field);
// Why the gateway would refuse value as this field, as a sentence ("the IN/OUT
// number is empty.", "the extention number have to be 1 to 50 digits."); empty
// when it can be sent.
QString refusal(Field field, const QString& value);

} // namespace delafields
