#pragma once

#include "gateway_state.h"

#include <QString>

namespace gwsim {

// What is wrong with a "C_MOD" or "C_SIM" line as a real gateway would judge
// it: wrong field count, a time field that is not eight digits, an hour above
// 23, a code outside its table. Empty when the line is well formed (and for
// every other code).
QString strictProblem(const QString& line, const GatewayState& state);

} // namespace gwsim
