#pragma once

#include "config/isdn_settings.h"

#include <QDateTime>
#include <QWidget>
#include <functional>

class GatewayClock;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;

// The "System" page: frame "ISDN Setting" with the ISDN parameters and the two
// versions, and frame "System time setting" with the gateway's date, time,
// weekday and how far its clock is from the computer's.
class IsdnPage : public QWidget {
    Q_OBJECT
public:
    IsdnPage(IsdnSettings& settings, GatewayClock& clock, QWidget* parent = nullptr);

    // What the ISDN frame shows, and setting it.
    isdn::Controls controls() const;
    void setControls(const isdn::Controls& controls);

    // The computer's clock (tests give a fixed one).
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }
    void updateOffset();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void onClockAnswer(const QString& day, const QString& month, const QString& year, const QString& weekday);

    IsdnSettings& m_settings;
    GatewayClock& m_clock;
    std::function<QDateTime()> m_now = [] { return QDateTime::currentDateTime(); };
    QLineEdit* m_systemVersion = nullptr;
    QLineEdit* m_ismVersion = nullptr;
    QComboBox* m_networkAccess = nullptr;
    QComboBox* m_connectionMode = nullptr;
    QComboBox* m_incomingCalls = nullptr;
    QComboBox* m_country = nullptr;
    QComboBox* m_isdnVersion = nullptr;
    QLineEdit* m_minCalled = nullptr;
    QLineEdit* m_localAddress = nullptr;
    QLineEdit* m_subAddress = nullptr;
    QComboBox* m_typeOfNumber = nullptr;
    QComboBox* m_numberingPlan = nullptr;
    QDateEdit* m_date = nullptr;
    QTimeEdit* m_time = nullptr;
    QComboBox* m_day = nullptr;
    QLabel* m_offset = nullptr;
};
