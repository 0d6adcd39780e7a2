#pragma once

#include "config/port_command.h"

#include <QString>
#include <QStringList>

// Composes a command line: code, field 0 right after it, then the other
// fields each after a ",". A field holding "," or a control character is
// refused: the result then carries an error and no line.
CommandResult composeCommand(const QString& code, const QString& field0, const QStringList& fields,
                             bool trailingSeparator);

// The text shown when a value cannot be sent as it stands.
inline const QString kUnsafeFieldText =
    QStringLiteral("ERROR: a value may not hold a comma or a control character.");
