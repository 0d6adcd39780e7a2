/*
 * Builds a command line through CommandLine; when its text() gives nothing, the result carries
 * kUnsafeFieldText and no line.
 */
#include "wire_line.h"

#include "link/command_line.h"

CommandResult composeCommand(const QString& code, const QString& field0, const QStringList& fields,
                             bool trailingSeparator) {
    CommandLine line(code);
    line.raw(field0);
    for (const QString& field : fields)
        line.field(field);
    if (trailingSeparator)
        line.field(QString());
    const std::optional<QString> text = line.text();
    if (!text)
        return {{}, kUnsafeFieldText};
    return {*text, {}};
}
