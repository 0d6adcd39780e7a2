#pragma once

class GatewayModel;
class Message;
class ReplyDispatcher;

// Reads "A_MOD" answers and confirmed "C_MOD" commands into the port records.
namespace portsettings {

// Volume slider position of a WaveCom transmit / receive code; -1 when the code is not accepted.
int wavecomTxPosition(long long code);
int wavecomRxPosition(long long code);

// Stores one line's fields in its port's record; a line addressed outside the
// gateway changes nothing (and ends the analysis of the line).
void apply(GatewayModel& model, const Message& message, bool isAnswer);

void registerCodes(ReplyDispatcher& dispatcher, GatewayModel& model);

} // namespace portsettings
