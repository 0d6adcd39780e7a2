#pragma once

#include "link/message_grammar.h"

#include <QObject>
#include <QString>
#include <array>

class ReplyDispatcher;

// The gateway's clock: the texts of its last clock answer and the time shown
// in the header, which the one-second tick advances between answers.
class GatewayClock : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    struct Display {
        QString hour, minute, second, date;
        bool operator==(const Display&) const = default;
    };

    // "A_CLK" and "C_CLK": day, month, two-digit year, weekday, hour, minute.
    void registerCodes(ReplyDispatcher& dispatcher);
    // DateFormat "0": the header shows year/month/day; otherwise day/month/year.
    void setDateFormat(const QString& dateFormat) { m_dateFormat = dateFormat; }

    const Display& display() const { return m_display; }
    // The monitor always shows day/month/year.
    QString monitorDate() const { return m_monitorDate; }
    // Day, month, year, weekday, hour, minute, second as last received (second "00").
    const std::array<QString, 7>& texts() const { return m_texts; }
    QString timeText() const;

    // One second of the shown clock; does nothing until a clock answer came.
    // Returns true when the shown time advanced.
    bool tick();
    void clearDisplay();

signals:
    void clockAnswered(const Fields& fields);
    void displayChanged();

private:
    void apply(const Fields& fields);

    QString m_dateFormat = QStringLiteral("0");
    Display m_display;
    QString m_monitorDate;
    std::array<QString, 7> m_texts;
};
