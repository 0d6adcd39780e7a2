/*
 * Keeps the gateway's clock as last answered and as shown in the header. An "A_CLK" or "C_CLK"
 * answer is copied into six fields, announced through clockAnswered, and stored as texts with
 * second "00", since the answer carries no seconds. It is then handed to the dispatcher's "CLK"
 * real-time update; the "CLK" listener registered here applies it to the display. tick advances
 * the shown seconds from there, carrying into minutes and hours, until clearDisplay empties the
 * display and tick stops again.
 */
#include "gateway_clock.h"

#include "config_lines.h"
#include "link/reply_dispatcher.h"

namespace {

// Advances a two-digit clock text; true when it wrapped to "00".
bool advanceField(QString& text, int last) {
    // With last 59, "58" becomes "59", while "59" or anything above becomes "00" and the call
    // returns true.
    const long long value = leadingNumber(text);
    if (value >= last) {
        text = QStringLiteral("00");
        return true;
    }
    // Width 2 with '0' fill keeps two digits: 7 + 1 gives "08".
    text = QStringLiteral("%1").arg(value + 1, 2, 10, QLatin1Char('0'));
    return false;
}

} // namespace

void GatewayClock::registerCodes(ReplyDispatcher& dispatcher) {
    for (const char16_t* code : {u"A_CLK", u"C_CLK"}) {
        dispatcher.registerCode(code, [this, &dispatcher](const Message& message) {
            // A short answer: the fields it did not carry are empty, never the end marker.
            Fields fields{};
            for (int i = 0; i < 6; ++i)
                fields[std::size_t(i)] = configlines::field(message.fields(), i);
            emit clockAnswered(fields);
            for (int i = 0; i < 6; ++i)
                m_texts[std::size_t(i)] = fields[std::size_t(i)];
            m_texts[6] = QStringLiteral("00");
            dispatcher.RealTimeUpdate(QStringLiteral("CLK"), fields);
        });
    }
    dispatcher.addRealTimeListener(QStringLiteral("CLK"), [this](const Fields& fields) { apply(fields); });
}

void GatewayClock::apply(const Fields& fields) {
    const QString slash = QStringLiteral("/");
    const QString dayFirst = fields[0] + slash + fields[1] + slash + fields[2];
    m_display.hour = fields[4];
    m_display.minute = fields[5];
    m_display.second = QStringLiteral("00");
    // Fields 0 to 2 are day, month and year, so reversing them gives year/month/day; field 3, the
    // weekday, is not shown.
    m_display.date =
        leadingNumber(m_dateFormat) == 0 ? fields[2] + slash + fields[1] + slash + fields[0] : dayFirst;
    m_monitorDate = dayFirst;
    emit displayChanged();
}

bool GatewayClock::tick() {
    Display& d = m_display;
    // Before any answer, or after clearDisplay, the parts are empty and nothing advances.
    if (d.hour.isEmpty() || d.minute.isEmpty() || d.second.isEmpty())
        return false;
    // && short-circuits: minutes advance only when the seconds wrap, and hours only when the
    // minutes wrap too. 23:59:59 becomes 00:00:00, while the date is left as it is.
    if (advanceField(d.second, 59) && advanceField(d.minute, 59))
        advanceField(d.hour, 23);
    // The ticked time goes back into texts, so texts follow the header's clock between answers.
    m_texts[4] = d.hour;
    m_texts[5] = d.minute;
    m_texts[6] = d.second;
    emit displayChanged();
    return true;
}

QString GatewayClock::timeText() const {
    return m_display.hour + QLatin1Char(':') + m_display.minute + QLatin1Char(':') + m_display.second +
           QStringLiteral(" - ") + m_display.date;
}

void GatewayClock::clearDisplay() {
    m_display = {};
    m_monitorDate.clear();
    emit displayChanged();
}
