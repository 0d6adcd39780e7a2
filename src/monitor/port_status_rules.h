#pragma once

#include "link/message_grammar.h"
#include "monitor/status_fields.h"
#include "monitor/status_state.h"

// How port records change a port's cell: the alarm records of a port
// address [slave, module, SIM, code, p1, p2, p3] and the "PRT" port records.
// A step that cannot be applied throws LineAnalysisError; what the record
// changed before that step stays.
namespace portstatus {

// Applies an alarm record of one port; the slave version (code 100) goes to the system part.
void applyAlarm(StatusEdit& edit, int port, int sim, const statusfields::AlarmRecord& rec);
// Applies a port record [address, enable flags, B-channel].
void applyPortRecord(StatusEdit& edit, const FieldViews& arrData);
// The same for a port already known by number.
void applyPortState(StatusEdit& edit, int port, QStringView flags, QStringView channel);
// Clears the lamps, texts and shade of a cell; its B-channel, signal and BCCH stay.
void clearCell(StatusEdit& edit, PortStatus& s);

} // namespace portstatus
