#pragma once

class GatewayModel;
class Message;
class ReplyDispatcher;

// Reads "A_SIM" answers and confirmed "C_SIM" commands into the SIM records.
namespace simsettings {

void apply(GatewayModel& model, const Message& message, bool isAnswer);
void registerCodes(ReplyDispatcher& dispatcher, GatewayModel& model);

} // namespace simsettings
