#pragma once

#include "config/port_command.h"

#include <QString>
#include <array>

class GatewayModel;

// One row of the time table as the SIM view holds it.
struct SimTimeRow {
    QString from; // txtTimeIntFrom, "HH:MM"
    QString to;   // txtTimeIntTo
    // Day boxes by day slot: 0 Saturday, 1 Friday ... 5 Monday, 6 Sunday.
    std::array<bool, 7> days{};
};

// What the SIM view holds when "Write SIM Setting" is pressed. Controls the
// operator cannot see are passed empty (lists as -1); an include box that is
// hidden counts as unticked.
struct SimForm {
    enum Include { Predial, Pin, CallerId, Bcch, TimeTable };
    std::array<bool, 5> include{true, true, true, true, true}; // chkIncGrpSim
    QString predial;                                           // txtPhoneNum
    QString pin;                                               // txtPIN
    int callerId = -1;   // CmbCallID: 0 By network, 1 CLIR Hide, 2 CLIR Show
    QString callMinutes; // txtCallMinutes
    QString bcchLock;    // txtCelLock
    int rssiIndex = -1;  // cmbBcchRssi
    QString bcchTimer;   // txtBcchTimer
    QString operatorId;  // txtBcchNetID
    std::array<SimTimeRow, 4> rows;
};

struct SimCommandResult : CommandResult {
    // The time rows as written: an empty start box becomes "00:00", an empty
    // end box "23:59"; the view shows them afterwards.
    std::array<SimTimeRow, 4> rows;
};

namespace simcommand {

// Time field of a row: start minutes, start hours, end minutes, end hours.
QString timeField(const QString& from, const QString& to);
// Day mask of a row: 64 for slot 0 (Saturday) down to 1 for slot 6 (Sunday).
int dayMask(const std::array<bool, 7>& days);

// The "C_SIM" line for one SIM (key SIMsmk) from the form, with every check
// (time formats and ranges, BCCH ranges).
SimCommandResult buildSingleSimCommand(const QString& key, const SimForm& form);

// The checks of a group write, made once on the form before any member's
// line is built: time formats (no ranges) and BCCH ranges. No line.
SimCommandResult validateGroupSimForm(const SimForm& form);
// The SIM view's control (object name) whose value a validation message is
// about, the time row found from the message or the rows; empty otherwise.
QString fieldOfError(const QString& error, const std::array<SimTimeRow, 4>& rows);

// The "C_SIM" line for the same SIM of a group member: predial and PIN come
// from the SIM's own record, the rest from the form; time formats and BCCH
// ranges are checked, time ranges are not. An error-free result with the line
// "OK" when the key's characters 4 to 6 name no SIM of the gateway.
SimCommandResult buildGroupSimCommand(const GatewayModel& model, const QString& key, const SimForm& form);

} // namespace simcommand
