#pragma once

#include "config/isdn_settings.h"

#include <QDateTime>
#include <QWidget>
#include <memory>

class GatewayClock;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QTimeEdit;
class Timer;

// The "System" page: frame "ISDN Setting" with the ISDN parameters and the two
// versions, and frame "System time setting" with the gateway's date, time,
// weekday and how far its clock is from the computer's. The date and time
// pickers follow the computer's clock until the operator changes them, and
// again once "Set System Time" has sent its line or a new connection starts.
class IsdnPage : public QWidget {
    Q_OBJECT
public:
    IsdnPage(IsdnSettings& settings, GatewayClock& clock, QWidget* parent = nullptr);
    ~IsdnPage() override;

    // What the ISDN frame shows, and setting it.
    isdn::Controls controls() const;
    void setControls(const isdn::Controls& controls);

    void updateOffset();
    // True while the pickers follow the computer's clock.
    bool followsComputerClock() const { return m_follow; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    // Sets the pickers to the computer's clock while they follow it.
    void followComputerClock();
    void setFollowing(bool follow);

    IsdnSettings& m_settings;
    GatewayClock& m_clock;
    std::unique_ptr<Timer> m_follower;
    bool m_follow = true;
    bool m_settingPickers = false;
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
