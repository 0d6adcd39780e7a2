/*
 * Reads and writes the fixed-shape port and SIM records of GatewayModel and empties the whole
 * model on reset. Addresses are 1-based and go through the checks declared with the class before
 * they become array indices.
 */
#include "gateway_model.h"

#include "model/node_keys.h"

// Module 1 maps to m_ports[0]; slave is only checked, since the one board holds both modules.
const PortRecord* GatewayModel::port(int slave, int module) const {
    return isPortAddress(slave, module) ? &m_ports[std::size_t(module - 1)] : nullptr;
}

const SimRecord* GatewayModel::sim(int slave, int module, int sim) const {
    return isSimAddress(slave, module, sim) ? &m_sims[std::size_t(module - 1)][std::size_t(sim - 1)]
                                            : nullptr;
}

QString GatewayModel::moduleType(int slave, int module) const {
    const PortRecord* record = port(slave, module);
    return record ? record->moduleType : QString();
}

void GatewayModel::setModuleType(int slave, int module, const QString& type) {
    updatePort(slave, module, [&type](PortRecord& record) { record.moduleType = type; });
}

// A key shorter than five characters cannot hold both a slave at character 4 and a module at its
// last character, so it yields an empty type.
QString GatewayModel::moduleTypeOfKey(const QString& sKey) const {
    if (sKey.size() < 5)
        return {};
    const QString portKey = nodekeys::portKeyOfNodeKey(sKey);
    return moduleType(nodekeys::slaveOfKey(portKey), nodekeys::moduleOfKey(portKey));
}

bool GatewayModel::isPortRead(int slave, int module) const {
    const PortRecord* record = port(slave, module);
    return record && !record->makerFlag.isEmpty();
}

bool GatewayModel::isSimRead(int slave, int module, int sim) const {
    const SimRecord* record = this->sim(slave, module, sim);
    return record && !record->callerId.isEmpty();
}

void GatewayModel::ResetGatewayModel() {
    m_prefixes = {};
    m_portAllocation = {};
    m_bChannels = {};
    m_sims = {};
    m_ports = {};
    m_isdn = {};
    m_esn.clear();
    // Emitted after every member is cleared, so listeners redraw from the empty state.
    emit modelReset();
}
