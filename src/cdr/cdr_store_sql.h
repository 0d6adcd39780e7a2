#pragma once

#include "cdr/cdr_record.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>

// The pieces of SQL and of binding that the file store and the server store share.
namespace cdrsql {

// The sixteen column names, each with the prefix ("m." for a table alias), comma-separated.
inline QString columnList(const QString& prefix = QString()) {
    QStringList names;
    for (const QString& name : CdrRecord::columnNames())
        names << prefix + name;
    return names.join(QLatin1Char(','));
}

inline QString placeholders(int n) {
    QStringList marks;
    for (int i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return marks.join(QLatin1Char(','));
}

inline QString columnDefinitions() {
    QStringList defs;
    for (const QString& name : CdrRecord::columnNames())
        defs << name + QStringLiteral(" TEXT");
    return defs.join(QLatin1Char(','));
}

// Binds the values from place `at` on and the record's columns after them, by position (a prepared
// statement used again never keeps a binding from its last use); returns the place after the last.
// A null text is bound as an empty one: the columns are NOT NULL in spirit, a gateway sends "".
inline int bindAt(QSqlQuery& query, std::initializer_list<QVariant> values, const CdrRecord* record = nullptr,
                  int at = 0) {
    for (const QVariant& value : values)
        query.bindValue(at++, value.typeId() == QMetaType::QString && value.toString().isNull()
                                  ? QVariant(QStringLiteral(""))
                                  : value);
    if (record)
        for (const QString& value : record->values)
            query.bindValue(at++, value.isNull() ? QStringLiteral("") : value);
    return at;
}

inline CdrRecord recordAt(const QSqlQuery& query, int first) {
    CdrRecord record;
    for (int i = 0; i < CdrRecord::kColumns; ++i)
        record[i] = query.value(first + i).toString();
    return record;
}

} // namespace cdrsql
