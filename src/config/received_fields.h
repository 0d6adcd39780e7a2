#pragma once

#include "link/message_grammar.h"

// The fields of a received line without the grammar's "<end>" marker: a field
// the line did not carry reads as empty, so the marker is never stored.
class ReceivedFields {
public:
    explicit ReceivedFields(const Fields& fields) : m_fields(fields) {
        // The marker is the last slot that is not empty.
        int last = int(fields.size()) - 1;
        while (last > 0 && fields[std::size_t(last)].isEmpty())
            --last;
        m_count = fields[std::size_t(last)] == kEndMarker ? last : last + 1;
    }
    int count() const { return m_count; }
    const QString& operator[](int i) const {
        static const QString empty;
        return i >= 0 && i < m_count ? m_fields[std::size_t(i)] : empty;
    }

private:
    const Fields& m_fields;
    int m_count = 0;
};
