#pragma once

#include "link/message_grammar.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

// Composing the command lines of the configuration pages. A value that holds
// "," or a control character would shift the later fields or start a second
// command, so such a value never reaches a line.
namespace configlines {

// True when text can stand as one field of a command line.
bool isFieldSafe(QStringView text);

// code + fields joined by "," (a code ending in "," puts one before the
// first field too), composed by CommandLine; nothing when a field is not safe.
std::optional<QString> compose(const QString& code, const QStringList& fields);

// Field i of a received line; empty when the line ended before it (the
// grammar's end marker is never taken as a value).
inline QString field(const Fields& fields, int i) {
    const QString& value = fields[std::size_t(i)];
    return value == kEndMarker ? QString() : value;
}

} // namespace configlines
