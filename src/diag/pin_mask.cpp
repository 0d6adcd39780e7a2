/*
 * Masks the SIM PIN in A_SIM and C_SIM lines. The field after the second comma found from index 5,
 * up to the next comma or the end of the line, becomes four asterisks.
 */
#include "pin_mask.h"

namespace diag {

QString maskPin(const QString& line) {
    if (line.size() < 6 ||
        !(line.startsWith(QLatin1String("A_SIM")) || line.startsWith(QLatin1String("C_SIM"))))
        return line;
    // Field text starts after the five-character code: address, predial, PIN.
    const qsizetype first = line.indexOf(QLatin1Char(','), 5);
    if (first < 0)
        return line;
    const qsizetype second = line.indexOf(QLatin1Char(','), first + 1);
    if (second < 0)
        return line;
    qsizetype third = line.indexOf(QLatin1Char(','), second + 1);
    if (third < 0)
        third = line.size();
    const QStringView pin = QStringView(line).sliced(second + 1, third - second - 1);
    // A PIN field that is blank or only whitespace is left as it is.
    if (pin.trimmed().isEmpty())
        return line;
    QString masked = line;
    // Any PIN length becomes exactly four asterisks. For example, "A_SIM1,2,1234" gives
    // "A_SIM1,2,****".
    masked.replace(second + 1, third - second - 1, QStringLiteral("****"));
    return masked;
}

} // namespace diag
