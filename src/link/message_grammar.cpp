/*
 * Splits received lines into comma fields and reads addresses and numbers the way the gateway
 * writes them. splitViews cuts a text into an array of views closed by the end-marker view;
 * splitString and Message::fields copy those views into owned strings. Message holds views into a
 * line it does not own and splits only when asked, caching the views and copies in mutable
 * optionals. Overlong field lists and bad addresses surface as LineAnalysisError.
 */
#include "message_grammar.h"

namespace {

// Copies the fields up to and including the end marker; later slots stay empty.
void copyFields(const FieldViews& views, Fields& fields) {
    for (std::size_t i = 0; i < views.size(); ++i) {
        // Compared by address: a received field whose text is "<end>" is copied like any field,
        // and only the stored marker view ends the copy.
        if (views[i].data() == kEndMarker.constData()) {
            fields[i] = kEndMarker;
            return;
        }
        fields[i] = views[i].toString();
    }
}

} // namespace

FieldViews splitViews(QStringView str, QChar sep) {
    FieldViews fields;
    qsizetype slot = 0;
    auto store = [&](QStringView field) {
        if (slot >= qsizetype(fields.size()))
            throw LineAnalysisError("more than 50 fields");
        fields[std::size_t(slot++)] = field;
    };
    // p is the 0-based position of the last separator, -1 before the first one;
    // the first search starts one character in, so a leading separator is kept.
    qsizetype p = -1;
    // Example: ",a,b" gives ",a" and "b"; "a,,b" gives "a", "" and "b".
    qsizetype q = str.indexOf(sep, 1);
    while (q >= 0) {
        store(str.sliced(p + 1, q - p - 1));
        p = q;
        q = str.indexOf(sep, p + 1);
    }
    store(str.sliced(p + 1));
    store(kEndMarker);
    return fields;
}

Fields splitString(QStringView str, QChar sep) {
    Fields fields;
    copyFields(splitViews(str, sep), fields);
    return fields;
}

FieldViews viewsOf(const Fields& fields) {
    FieldViews views;
    for (std::size_t i = 0; i < fields.size(); ++i)
        views[i] = fields[i];
    return views;
}

Indexes Indexes::parse(QStringView code) {
    Indexes result;
    // More than eleven characters or any non-digit returns an invalid result, which throws only
    // when an element is read.
    if (code.size() > kSlots)
        return result;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return result;
        result.m_digits[std::size_t(i)] = qint16(c.unicode() - '0');
    }
    result.m_valid = true;
    return result;
}

int Indexes::operator[](int i) const {
    if (!m_valid || i < 0 || i >= kSlots)
        throw LineAnalysisError("bad address field");
    return m_digits[std::size_t(i)];
}

long long leadingNumber(QStringView text) {
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        // Once the value reaches 10^18 later digits are read but not added, so
        // "12345678901234567890" yields 1234567890123456789 rather than overflowing.
        if (value < 1'000'000'000'000'000LL)
            value = value * 10 + (text[i].unicode() - '0');
    }
    return negative ? -value : value;
}

Message::Message(const QString& line) : m_line(line) {
    const QStringView view(m_line);
    // A line shorter than five characters is all code and leaves the field text empty.
    m_code = view.first(std::min<qsizetype>(kCodeLength, view.size()));
    if (view.size() > kCodeLength)
        m_fieldText =
            view.sliced(kCodeLength).first(std::min<qsizetype>(kMaxFieldText, view.size() - kCodeLength));
}

const FieldViews& Message::fieldViews() const {
    if (!m_views)
        m_views.emplace(splitViews(m_fieldText, QLatin1Char(',')));
    return *m_views;
}

const Fields& Message::fields() const {
    if (!m_fields) {
        // Split first: a line with too many fields throws before anything is kept.
        const FieldViews& views = fieldViews();
        copyFields(views, m_fields.emplace());
    }
    return *m_fields;
}
