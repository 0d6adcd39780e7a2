#pragma once

#include "cdr/cdr_record.h"

#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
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

// Text as both stores keep it. A server's text cannot hold NUL (and a NUL would cut the statement
// that carries it), so every text written to either store is kept in one reversible form: NUL as
// the four characters \000, a backslash as two backslashes, every other character as it is. A file
// and a server thus hold the same text, the calls list and the exports show it, and sentText turns
// it back into what the gateway sent.
inline QString storedText(const QString& text) {
    const auto special = [](QChar c) { return c == u'\\' || c.unicode() == 0; };
    if (std::none_of(text.begin(), text.end(), special))
        return text.isNull() ? QStringLiteral("") : text; // a gateway sends "", never nothing
    QString stored;
    stored.reserve(text.size() + 8);
    for (QChar c : text) {
        if (c == u'\\')
            stored += QStringLiteral("\\\\");
        else if (c.unicode() == 0)
            stored += QStringLiteral("\\000");
        else
            stored += c;
    }
    return stored;
}

// The text storedText was given. A backslash that starts neither form (written before the form
// was kept) stays as it is.
inline QString sentText(const QString& stored) {
    if (!stored.contains(u'\\'))
        return stored;
    QString text;
    text.reserve(stored.size());
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const QStringView rest = QStringView(stored).mid(i);
        if (rest.startsWith(u"\\\\")) {
            text += u'\\';
            i += 1;
        } else if (rest.startsWith(u"\\000")) {
            text += QChar(0);
            i += 3;
        } else {
            text += stored[i];
        }
    }
    return text;
}

// Binds the values from place `at` on and the record's columns after them, by position (a prepared
// statement used again never keeps a binding from its last use); returns the place after the last.
// Every text goes in its stored form, a null text as an empty one: the columns are NOT NULL in
// spirit, a gateway sends "".
inline int bindAt(QSqlQuery& query, std::initializer_list<QVariant> values, const CdrRecord* record = nullptr,
                  int at = 0) {
    for (const QVariant& value : values)
        query.bindValue(at++, value.typeId() == QMetaType::QString ? QVariant(storedText(value.toString()))
                                                                   : value);
    if (record)
        for (const QString& value : record->values)
            query.bindValue(at++, storedText(value));
    return at;
}

inline CdrRecord storedRecord(const CdrRecord& sent) {
    CdrRecord record;
    for (int i = 0; i < CdrRecord::kColumns; ++i)
        record[i] = storedText(sent[i]);
    return record;
}

// A row's columns as the store holds them (a row of CDR, shown and exported so).
inline CdrRecord recordAt(const QSqlQuery& query, int first) {
    CdrRecord record;
    for (int i = 0; i < CdrRecord::kColumns; ++i)
        record[i] = query.value(first + i).toString();
    return record;
}

// A column of the bookkeeping as the gateway sent it: its keys are compared with the gateway's.
inline QString sentTextAt(const QSqlQuery& query, int column) {
    return sentText(query.value(column).toString());
}

inline CdrRecord sentRecordAt(const QSqlQuery& query, int first) {
    CdrRecord record;
    for (int i = 0; i < CdrRecord::kColumns; ++i)
        record[i] = sentTextAt(query, first + i);
    return record;
}

} // namespace cdrsql
