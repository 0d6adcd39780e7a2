#include "monitor_commands.h"

namespace monitorcommands {

namespace {

bool safe(QStringView value) {
    for (QChar c : value)
        if (c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString compose(QStringView code, const QString& key, std::initializer_list<QString> fields, bool trailing) {
    if (key.isEmpty() || !safe(key))
        return {};
    QString result = code.toString() + key;
    for (const QString& field : fields) {
        if (!safe(field))
            return {};
        result += QLatin1Char(',') + field;
    }
    if (trailing)
        result += QLatin1Char(',');
    return result;
}

} // namespace

QString line(QStringView code, const QString& key, std::initializer_list<QString> fields) {
    return compose(code, key, fields, false);
}

QString lineWithTrailingComma(QStringView code, const QString& key, std::initializer_list<QString> fields) {
    return compose(code, key, fields, true);
}

} // namespace monitorcommands
