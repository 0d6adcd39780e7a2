#include "config_lines.h"

namespace configlines {

bool isFieldSafe(QStringView text) {
    for (QChar c : text)
        if (c == QLatin1Char(',') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

std::optional<QString> compose(const QString& code, const QStringList& fields) {
    for (const QString& field : fields)
        if (!isFieldSafe(field))
            return std::nullopt;
    return code + fields.join(QLatin1Char(','));
}

} // namespace configlines
