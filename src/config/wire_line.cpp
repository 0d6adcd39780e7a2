#include "wire_line.h"

#include "config/editor_fields.h"

CommandResult composeCommand(const QString& code, const QString& field0, const QStringList& fields,
                             bool trailingSeparator) {
    if (!editorfields::isFieldSafe(code) || !editorfields::isFieldSafe(field0))
        return {{}, kUnsafeFieldText};
    QString line = code + field0;
    for (const QString& field : fields) {
        if (!editorfields::isFieldSafe(field))
            return {{}, kUnsafeFieldText};
        line += QLatin1Char(',') + field;
    }
    if (trailingSeparator)
        line += QLatin1Char(',');
    return {line, {}};
}
