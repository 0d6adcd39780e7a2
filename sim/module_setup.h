#pragma once

#include "gateway_state.h"

#include <QByteArray>
#include <QString>

namespace gwsim {

// Module makers a port can be given: a Siemens GSM module, a WaveCom GSM
// module or a CDMA module. Each comes with settings its maker accepts.
enum class ModuleMaker { Siemens, WaveCom, Cdma };

// "siemens", "wavecom" or "cdma" (any case); false for another name.
bool parseModuleMaker(const QString& name, ModuleMaker* maker);

// Gives the port that module: its kind field and volume codes of that maker.
void setModuleMaker(GatewayPort& port, ModuleMaker maker);

// A groups file in the console's format (37-byte Latin-1 records): group 01
// "Group 1" holding both ports, each port with its four SIMs.
QByteArray sampleGroupsFile();
// Writes it as "groups<esn>.dat" into folder; the written path, or empty
// (with the reason in *error) when it could not be written.
QString writeSampleGroupsFile(const QString& folder, const QString& esn, QString* error);

} // namespace gwsim
