/*
 * Builds monitor command lines through CommandLine. The key is checked first, then code plus key
 * start the line and each field is appended, with an optional empty last field that leaves a
 * trailing comma. Any refusal gives an empty string.
 */
#include "monitor_commands.h"

#include "link/command_line.h"

namespace monitorcommands {

namespace {

QString compose(QStringView code, const QString& key, std::initializer_list<QString> fields, bool trailing) {
    if (key.isEmpty() || !CommandLine::isFieldSafe(key))
        return {};
    CommandLine line(code.toString() + key);
    for (const QString& field : fields)
        line.field(field);
    if (trailing)
        line.field(u""); // the line ends with ","
    return line.text().value_or(QString());
}

} // namespace

QString line(QStringView code, const QString& key, std::initializer_list<QString> fields) {
    return compose(code, key, fields, false);
}

QString lineWithTrailingComma(QStringView code, const QString& key, std::initializer_list<QString> fields) {
    return compose(code, key, fields, true);
}

} // namespace monitorcommands
