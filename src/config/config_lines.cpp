#include "config_lines.h"

#include "link/command_line.h"

namespace configlines {

bool isFieldSafe(QStringView text) {
    return CommandLine::isFieldSafe(text);
}

std::optional<QString> compose(const QString& code, const QStringList& fields) {
    // "C_PRT11," + fields: every field follows a ","; "C_ISD" + fields: the
    // first field follows the code directly.
    if (code.endsWith(QLatin1Char(','))) {
        CommandLine line(QStringView(code).chopped(1));
        for (const QString& field : fields)
            line.field(field);
        return line.text();
    }
    CommandLine line(code);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i == 0)
            line.raw(fields[i]);
        else
            line.field(fields[i]);
    }
    return line.text();
}

} // namespace configlines
