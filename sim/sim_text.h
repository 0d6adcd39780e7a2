#pragma once

#include <QString>
#include <QStringView>
#include <limits>

// Small text helpers every part of the simulator formats and checks fields with.
namespace gwsim {

// Two digits with a leading zero ("07").
inline QString two(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Non-empty, only decimal digits, at most maxLength of them.
inline bool isDigits(QStringView text, qsizetype maxLength = std::numeric_limits<qsizetype>::max()) {
    if (text.isEmpty() || text.size() > maxLength)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

} // namespace gwsim
