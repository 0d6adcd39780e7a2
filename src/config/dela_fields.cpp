#include "dela_fields.h"

#include "dela_table.h"

#include <algorithm>

namespace delafields {

QString caption(Field field) {
    return field == Field::Number ? QStringLiteral("the IN/OUT number")
                                  : QStringLiteral("the extention number");
}

QString refusal(Field field, const QString& value) {
    if (value.isEmpty())
        return caption(field) + QStringLiteral(" is empty.");
    // ASCII digits only: a letter, a sign, a space or any other character (U+2028 among them)
    // would reach the gateway as something it refuses, or not at all as typed.
    const bool digits =
        std::all_of(value.begin(), value.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    if (!digits || value.size() > DelaTable::kMaxCellText)
        return caption(field) + QStringLiteral(" have to be 1 to %1 digits.").arg(DelaTable::kMaxCellText);
    return {};
}

} // namespace delafields
