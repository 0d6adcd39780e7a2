#include "indication_script.h"

namespace gwsim {

namespace {

// clang-format off
// System indications (address 000): ISDN line, COM and LAN links, B-channels.
const char* const kSystemScene[] = {
    "000,011", "000,010",                                           // ISDN line down, up
    "000,020", "000,022", "000,023", "000,024", "000,021",          // COM link
    "000,030", "000,032", "000,033", "000,034", "000,031",          // LAN link
    "000,101,1,16", "000,102,2,17", "000,110,1,31", "000,111,2,34", // B-channel causes
    "000,112,1,41", "000,113,2,44", "000,114,1,21", "000,115,2,1",
    "000,140,1", "000,140,2",                                       // B-channels idle again
    "000,116,2,0,OK", "000,116,2,1,OK",                             // B-channel 2 disabled, enabled
};

// One port's day, {tokens} filled from the state. {sim} is the SIM in use,
// {other} a SIM that goes through the card states.
const char* const kPortScene[] = {
    // Registration, the port's B-channel, the SIM in use
    "{port}0,24", "{port}0,20", "{port}0,22", "{port}0,21,{netid}", "{port}0,{reg}",
    "{port}0,25,{signal}", "{port}0,15,{bcch},{bcchmode}", "{port}0,100,{slave}",
    "000,120,{num},{bch}", "000,100,{bch},{num}", "000,136,{port},1,OK",
    "{port}{sim},40", "{port}{sim},104,{counter}",
    // Incoming call: the mobile network rings the port, the gateway dials the ISDN side
    "{port}{sim},1,0501234567", "{port}{sim},2,0501234567", "{port}{sim},16", "{port}{sim},12",
    "{port}{sim},18,{counter}", "{port}{sim},5",
    // Outgoing call: an ISDN caller, the gateway dials the mobile number
    "{port}{sim},9,0529876543", "{port}{sim},3", "{port}{sim},16", "{port}{sim},4,{counter}",
    "{port}{sim},6,16",
    // Calls that fail
    "{port}{sim},7", "{port}{sim},8", "{port}{sim},10", "{port}{sim},13", "{port}0,0",
    // Signal reports from none through every antenna level
    "{port}0,25,0", "{port}0,25,12", "{port}0,25,30", "{port}0,25,40", "{port}0,25,60", "{port}0,25,99",
    "{port}0,25,{signal}",
    // Card states of another SIM, ending with the card pulled out (twice: the latch)
    "{port}{other},27", "{port}{other},28", "{port}{other},29", "{port}{other},30", "{port}{other},31",
    "{port}{other},32", "{port}{other},33", "{port}{other},34", "{port}{other},35", "{port}{other},36",
    "{port}{other},37", "{port}{other},38", "{port}{other},39", "{port}{other},26", "{port}{other},26",
    // Back to the SIM in use
    "{port}{sim},40",
};
// clang-format on

int simInUse(const PortStatus& status) {
    for (int k = 0; k < GatewayState::kSims; ++k)
        if (status.simStates[std::size_t(k)] == QLatin1String("40"))
            return k + 1;
    return 1;
}

QString orDefault(const QString& value, const char* fallback) {
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

QStringList IndicationScript::round(const GatewayState& state) {
    QStringList steps;
    for (const char* step : kSystemScene)
        steps << QString::fromLatin1(step);
    for (int i = 0; i < GatewayState::kPorts; ++i) {
        const GatewayPort& port = state.ports[std::size_t(i)];
        if (!port.present)
            continue;
        const PortStatus& s = port.status;
        const int sim = simInUse(s);
        const QString reg = s.networkCode == QLatin1String("50") ? s.networkCode : QStringLiteral("23");
        const std::pair<const char*, QString> tokens[] = {
            {"{port}", GatewayState::portKey(i)},
            {"{num}", QString::number(i + 1)},
            {"{sim}", QString::number(sim)},
            {"{other}", QString::number(sim % GatewayState::kSims + 1)},
            {"{netid}", orDefault(s.networkId, "00101")},
            {"{reg}", reg},
            {"{signal}", orDefault(s.signal, "45")},
            {"{bcch}", orDefault(s.bcchNumber, "75")},
            {"{bcchmode}", orDefault(s.bcchMode, "0")},
            {"{slave}", orDefault(state.slaveVersion, "S2.07")},
            {"{bch}", orDefault(port.bchNumber, "1")},
            {"{counter}", orDefault(s.simCounters[std::size_t(sim - 1)], "00000:00")},
        };
        for (const char* step : kPortScene) {
            QString text = QString::fromLatin1(step);
            for (const auto& [token, value] : tokens)
                text.replace(QLatin1String(token), value);
            steps << text;
        }
    }
    return steps;
}

QString IndicationScript::next(const GatewayState& state) {
    if (m_position >= m_round.size()) {
        m_round = round(state);
        m_position = 0;
    }
    return m_round.at(m_position++);
}

} // namespace gwsim
