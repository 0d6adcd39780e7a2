#pragma once

#include "line_framer.h"

#include <QString>
#include <QStringView>
#include <array>
#include <optional>
#include <stdexcept>

// Raised when a received line cannot be analysed further (too many fields, a
// bad address). The dispatcher catches it and ends the analysis of that line.
class LineAnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// splitString's result: fields in slots 0..k-1, the marker "<end>" in slot k,
// empty texts after it.
using Fields = std::array<QString, 51>;
inline const QString kEndMarker = QStringLiteral("<end>");

// The same split as views of the text it was cut from (which must outlive
// them): reading a record needs no copy of its fields.
using FieldViews = std::array<QStringView, 51>;

// Splits str at sep. A separator in the very first position is not a split
// point (it stays part of the first field). More than 50 fields throw.
FieldViews splitViews(QStringView str, QChar sep);
Fields splitString(QStringView str, QChar sep);
// Views of split fields (which must outlive them).
FieldViews viewsOf(const Fields& fields);

// The digits of an address field, one per level (slave, module, SIM ...).
class Indexes {
public:
    static constexpr int kSlots = 11;
    static Indexes parse(QStringView code);

    bool isValid() const { return m_valid; }
    // Element i; using an invalid address ends the analysis of the line.
    int operator[](int i) const;

private:
    bool m_valid = false;
    std::array<qint16, kSlots> m_digits{};
};

inline Indexes getIndexs(QStringView code) {
    return Indexes::parse(code);
}

// Numeric value of a text the way the gateway protocol reads numbers: the
// leading decimal number (with an optional sign), 0 when there is none.
long long leadingNumber(QStringView text);

// A received line taken apart: the five-character code and the field text
// (from character 6 to the end of what the link takes of a line). Fields are
// split on first use.
class Message {
public:
    static constexpr int kCodeLength = 5;
    // Everything the link passes on after the code: a long call record is read whole.
    static constexpr int kMaxFieldText = int(LineFramer::kMaxLineBytes) - kCodeLength;

    explicit Message(const QString& line);
    // The message views the line: it must outlive the message.
    explicit Message(QString&&) = delete;

    const QString& line() const { return m_line; }
    QStringView code() const { return m_code; }
    QStringView fieldText() const { return m_fieldText; }
    const Fields& fields() const;
    const QString& field(int i) const { return fields().at(std::size_t(i)); }
    // The fields as views of the line (split once, like fields()).
    const FieldViews& fieldViews() const;
    // The line is as long as the link takes a line: its end may have been cut
    // off, so what it says must not be taken for the whole of it.
    bool mayBeCut() const { return m_line.size() >= LineFramer::kMaxLineBytes; }

private:
    const QString& m_line;
    QStringView m_code;
    QStringView m_fieldText;
    // Made on first use: most handlers read a few fields, or none.
    mutable std::optional<FieldViews> m_views;
    mutable std::optional<Fields> m_fields;
};
