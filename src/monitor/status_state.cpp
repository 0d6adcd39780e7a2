#include "status_state.h"

#include "link/message_grammar.h"
#include "model/gateway_model.h"
#include "model/node_keys.h"
#include "monitor/status_fields.h"
#include "monitor/status_tables.h"

#include <algorithm>
#include <limits>

QString antennaImageKey(Antenna antenna) {
    switch (antenna) {
    case Antenna::None:
        return {};
    case Antenna::Unregistered:
        return QStringLiteral("IMG24");
    default:
        return QStringLiteral("IMG25") + QString::number(int(antenna) - int(Antenna::Level0));
    }
}

PortStatus& StatusState::portAt(int port) {
    if (port < 1 || port > kPorts)
        throw LineAnalysisError("no such port");
    return ports[std::size_t(port - 1)];
}

BChannelStatus& StatusState::bChannelAt(int n) {
    if (n < 1 || n > kBChannels)
        throw LineAnalysisError("no such B-channel");
    return bChannels[std::size_t(n - 1)];
}

namespace statusfields {

int numberOf(QStringView text) {
    const long long value = leadingNumber(text);
    return int(
        std::clamp<long long>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString textOf(QStringView code) {
    if (code == u"20")
        return kNoNetworkText.toString();
    if (auto text = statustables::statusText(code))
        return *std::move(text);
    throw LineAnalysisError("status code without a text");
}

int portOfAddress(int slave, int module) {
    if (!GatewayModel::isPortAddress(slave, module))
        throw LineAnalysisError("port address outside the gateway");
    return portIndex(slave, module);
}

} // namespace statusfields
