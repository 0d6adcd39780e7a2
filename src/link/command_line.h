#pragma once

#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>

// Composes one command line for the gateway: the code and address ("C_MOD11"),
// then "," and each field. A field value is "field-safe" when it holds neither
// "," (which would shift every later field) nor a control character (a CR
// would end the line and start a second command). A line with one unsafe value
// is never produced: text() is then empty and unsafeValue() names the value.
class CommandLine {
public:
    explicit CommandLine(QStringView codeAndAddress);

    static bool isFieldSafe(QStringView value);

    // Appends "," and value.
    CommandLine& field(QStringView value);
    CommandLine& fields(std::initializer_list<QStringView> values);
    // Appends values without a separator before the first one (for a
    // code whose first field follows the address directly).
    CommandLine& raw(QStringView value);

    bool isSafe() const { return !m_unsafe.has_value(); }
    // The first value that was refused.
    QString unsafeValue() const { return m_unsafe.value_or(QString()); }
    // The line without its carriage return, or nothing when a value was refused.
    std::optional<QString> text() const;

private:
    void check(QStringView value);

    QString m_line;
    std::optional<QString> m_unsafe;
};
