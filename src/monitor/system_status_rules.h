#pragma once

#include "link/message_grammar.h"
#include "monitor/status_state.h"

// How system-wide records change the status: the alarm records of the
// gateway's own address (links, B-channels, port to B-channel links), the
// "SYS" link records, the "BCH" B-channel records and the "SEL" allocation.
// A step that cannot be applied throws LineAnalysisError; what the record
// changed before that step stays.
namespace systemstatus {

// Applies an alarm record [0, 0, 0, code, p1, p2, p3].
void applyAlarm(StatusState& state, const Fields& rec);
// Fields 1, 2, 3: COM link, LAN link, ISDN line; 0 red, 1 yellow, 2 green.
void applySystemRecord(SystemStatus& sys, const Fields& arrData);
// A B-channel record [number, enable flags].
void applyBChannelRecord(StatusState& state, const Fields& arrData);
// An allocation record [mode]; an unknown mode changes nothing.
void applyAllocation(SystemStatus& sys, const Fields& arrData);

} // namespace systemstatus
