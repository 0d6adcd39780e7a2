#include "binary_bytes.h"

namespace diag {
namespace {

int digitValue(char16_t c, int base) {
    int v = -1;
    if (c >= u'0' && c <= u'9')
        v = c - u'0';
    else if (c >= u'a' && c <= u'f')
        v = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        v = c - u'A' + 10;
    return v < base ? v : -1;
}

// Value of the field in base, or -1 when a character is not a digit or the value passes 255.
int fieldValue(QStringView field, int base) {
    int value = 0;
    for (const QChar ch : field) {
        const int d = digitValue(ch.unicode(), base);
        if (d < 0)
            return -1;
        value = value * base + d;
        if (value > 255)
            return -1;
    }
    return value;
}

} // namespace

std::optional<QByteArray> binaryBytes(QStringView text) {
    QByteArray bytes;
    // A comma in the very first position belongs to the first field, as in the message splitter.
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype comma = text.indexOf(u',', start == 0 ? 1 : start);
        if (comma < 0)
            comma = text.size();
        const QStringView field = text.sliced(start, comma - start);
        if (field.isEmpty())
            break;
        int value = fieldValue(field, 10);
        if (value < 0 && fieldValue(field, 16) >= 0 && fieldValue(field, 10) < 0) {
            bool allDecimal = true;
            for (const QChar ch : field)
                allDecimal = allDecimal && ch.unicode() >= u'0' && ch.unicode() <= u'9';
            if (!allDecimal)
                value = fieldValue(field, 16);
        }
        if (value < 0)
            return std::nullopt;
        bytes.append(char(value));
        start = comma + 1;
    }
    if (bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

} // namespace diag
