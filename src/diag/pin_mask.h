#pragma once

#include <QString>

namespace diag {

// The SIM PIN travels as field 2 of "A_SIM" and "C_SIM" lines. Lines that are
// shown, saved or recorded carry "****" in its place; other lines come back
// unchanged (and cheaply).
QString maskPin(const QString& line);

} // namespace diag
