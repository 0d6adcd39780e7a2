#pragma once

#include "config/isdn_settings.h"

// The controls of a well-filled ISDN page: NT, Point To Point, In block, 0, 123, 1, Unknown, plan 1.
inline isdn::Controls filledIsdnControls() {
    isdn::Controls c;
    c.networkAccess = 0;
    c.connectionMode = 0;
    c.incomingCalls = 0;
    c.country = 2;
    c.isdnVersion = 0;
    c.minCalledDigits = "0";
    c.localAddress = "123";
    c.localSubAddress = "1";
    c.typeOfNumber = 0;
    c.numberingPlan = 1;
    return c;
}
