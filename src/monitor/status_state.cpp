/*
 * Implements the state's checked accessors, the editor that keeps first values and reports the
 * changed parts, and the helpers that turn record fields into numbers, texts and port indexes. The
 * put functions call remember before the first change of a field. end compares each kept field
 * with its current value and traces its address back to the port, B-channel or system part that
 * holds it. Ports, B-channels or port addresses out of range, and codes without a text, throw
 * LineAnalysisError.
 */
#include "status_state.h"

#include "link/message_grammar.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "monitor/status_fields.h"
#include "monitor/status_tables.h"

#include <algorithm>
#include <limits>

// Level0..Level4 map to IMG250..IMG254 by their offset from Level0; for example, Level3 gives
// "IMG253". Unregistered is handled before the default, so only the levels reach the default.
QString antennaImageKey(Antenna antenna) {
    switch (antenna) {
    case Antenna::None:
        return {};
    case Antenna::Unregistered:
        return QStringLiteral("IMG24");
    default:
        return QStringLiteral("IMG25") + QString::number(int(antenna) - int(Antenna::Level0));
    }
}

PortStatus& StatusState::portAt(int port) {
    if (port < 1 || port > kPorts)
        throw LineAnalysisError("no such port");
    return ports[std::size_t(port - 1)];
}

BChannelStatus& StatusState::bChannelAt(int n) {
    if (n < 1 || n > kBChannels)
        throw LineAnalysisError("no such B-channel");
    return bChannels[std::size_t(n - 1)];
}

namespace {

// True when the field's address lies inside the bytes of part. This is how a kept field pointer is
// traced back to the struct that holds it.
template <class T> bool within(const void* field, const T& part) {
    const auto* at = static_cast<const char*>(field);
    const auto* start = reinterpret_cast<const char*>(&part);
    return at >= start && at < start + sizeof(T);
}

} // namespace

StatusEdit::Part StatusEdit::partOf(const void* field) const {
    for (int i = 0; i < StatusState::kPorts; ++i) {
        if (within(field, m_state.ports[std::size_t(i)]))
            return Part(Port1 + i);
    }
    for (int i = 0; i < StatusState::kBChannels; ++i) {
        if (within(field, m_state.bChannels[std::size_t(i)]))
            return Part(BChannel1 + i);
    }
    // Any address outside both arrays is taken as a system field.
    return System;
}

StatusEdit::Parts StatusEdit::end() {
    Parts changed;
    // A nested end reports nothing. Only the outermost end compares the kept values and then drops
    // them.
    if (--m_depth > 0)
        return changed;
    for (int i = 0; i < m_kept; ++i) {
        Before& before = m_before[std::size_t(i)];
        if (before.differs(before))
            changed.set(std::size_t(partOf(before.field)));
        // Drops the kept copy, so the earlier text is not held until the slot is reused.
        before.text = QString();
    }
    m_kept = 0;
    return changed;
}

void StatusEdit::putText(QString& field, const QString& value) {
    if (field == value)
        return;
    remember(field);
    field = value;
}

void StatusEdit::putText(QString& field, QStringView value) {
    if (field == value)
        return;
    remember(field);
    field = value.toString();
}

void StatusEdit::putJoined(QString& field, std::initializer_list<QStringView> pieces) {
    qsizetype size = 0;
    for (const QStringView piece : pieces)
        size += piece.size();
    // Compares the field with each piece in turn, so an unchanged join allocates nothing. A length
    // that differs counts as a change without any comparing.
    if (field.size() == size) {
        qsizetype at = 0;
        bool same = true;
        for (const QStringView piece : pieces) {
            if (QStringView(field).sliced(at, piece.size()) != piece) {
                same = false;
                break;
            }
            at += piece.size();
        }
        if (same)
            return;
    }
    remember(field);
    QString joined;
    joined.reserve(size);
    for (const QStringView piece : pieces)
        joined += piece;
    field = std::move(joined);
}

namespace statusfields {

int numberOf(QStringView text) {
    // Clamps to the int range, so a very long number saturates at the int limits instead of
    // wrapping.
    const long long value = leadingNumber(text);
    return int(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString textOf(QStringView code) {
    // Code "20" has no table entry and shows kNoNetworkText, wrapped without copying its
    // characters.
    if (code == u"20")
        return QString::fromRawData(reinterpret_cast<const QChar*>(kNoNetworkText.utf16()),
                                    kNoNetworkText.size());
    if (auto text = statustables::statusText(code))
        return *std::move(text);
    throw LineAnalysisError("status code without a text");
}

NumberText::NumberText(long long value) {
    // Digits from the end; the magnitude as unsigned, so the lowest value has one too.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    // Example: -42 gives magnitude 42. The loop writes '2' and then '4' backwards from the end,
    // the sign adds '-', and m_start is left at the '-'.
    m_start = m_text.size();
    do {
        m_text[--m_start] = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        m_text[--m_start] = u'-';
}

int portOfAddress(int slave, int module) {
    if (!GatewayModel::isPortAddress(slave, module))
        throw LineAnalysisError("port address outside the gateway");
    return portIndex(slave, module);
}

} // namespace statusfields
