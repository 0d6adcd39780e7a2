#pragma once

#include "link/message_grammar.h"
#include "monitor/status_fields.h"
#include "monitor/status_state.h"

// How system-wide records change the status: the alarm records of the
// gateway's own address (links, B-channels, port to B-channel links), the
// "SYS" link records, the "BCH" B-channel records and the "SEL" allocation.
// A step that cannot be applied throws LineAnalysisError; what the record
// changed before that step stays.
namespace systemstatus {

// Applies an alarm record [0, 0, 0, code, p1, p2, p3].
void applyAlarm(StatusEdit& edit, const statusfields::AlarmRecord& rec);
// Fields 1, 2, 3: COM link, LAN link, ISDN line; 0 red, 1 yellow, 2 green.
void applySystemRecord(StatusEdit& edit, const FieldViews& arrData);
// A B-channel record [number, enable flags].
void applyBChannelRecord(StatusEdit& edit, const FieldViews& arrData);
// The same for a B-channel already known by number.
void applyBChannelState(StatusEdit& edit, int n, QStringView flags);
// An allocation record [mode]; an unknown mode changes nothing.
void applyAllocation(StatusEdit& edit, const FieldViews& arrData);

} // namespace systemstatus
