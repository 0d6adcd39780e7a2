#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>

// The command lines the monitor sends, composed from field-safe values only.
namespace monitorcommands {

// code + key, then each further field after a ",". Empty when the key is
// empty or any value holds a "," or a control character (nothing is sent).
QString line(QStringView code, const QString& key, std::initializer_list<QString> fields = {});
inline QString line(QStringView code, const QString& key, const QString& field) {
    return line(code, key, {field});
}
// The same with a trailing "," after the last field ("R_STR11,2,").
QString lineWithTrailingComma(QStringView code, const QString& key, std::initializer_list<QString> fields);

} // namespace monitorcommands
