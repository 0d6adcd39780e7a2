#pragma once

#include "gateway_state.h"

#include <QStringList>

namespace gwsim {

// The rotating stream of live indications a busy gateway sends: registration,
// signal reports, incoming and outgoing calls, SIM card states, system links
// and B-channels. Each step is the field text of one I_ALR line.
class IndicationScript {
public:
    // Field text of the next indication. A new round is planned from the state
    // whenever the previous one is used up, so absent ports stay quiet.
    QString next(const GatewayState& state);
    void restart() {
        m_round.clear();
        m_position = 0;
    }

    // One full round for the given state (the system part, then each present port).
    static QStringList round(const GatewayState& state);

private:
    QStringList m_round;
    int m_position = 0;
};

} // namespace gwsim
