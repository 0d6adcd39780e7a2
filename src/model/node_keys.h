#pragma once

#include <QString>
#include <QStringView>

// The arithmetic of port keys and node keys, in one place. A port key is the
// two digits slave and module ("11", "12"); a node key is three letters naming
// the kind followed by the address digits ("MOD12" is port 2, "SIM123" is SIM 3
// of port 2). Ports are numbered from 1: slave * 2 + module - 2.

// Port number of slave s, module m (slave 1 module 1 -> 1).
constexpr int portIndex(int slave, int module) {
    return slave * 2 + module - 2;
}

namespace nodekeys {

constexpr int slaveOfPort(int port) {
    return (port - 1) / 2 + 1;
}
constexpr int moduleOfPort(int port) {
    return (port - 1) % 2 + 1;
}
// "11" for port 1, "12" for port 2.
QString portKey(int port);
// Slave and module digits of a port key ("12" -> 1 and 2); 0 where a digit is missing.
int slaveOfKey(const QString& portKey);
int moduleOfKey(const QString& portKey);
// Whether a text is a well-formed node key of its kind. Address digits are
// ASCII digits; whether they name a port of this gateway is not asked here.
// A port: "MOD", "CDM" or "ERR" and the slave and module digits (MOD12).
bool isPortNodeKey(QStringView key);
// A SIM: "SIM", the slave and module digits and the SIM digit (SIM123).
bool isSimNodeKey(QStringView key);
// A group: "GRP" and the two digits of its number (GRP03).
bool isGroupNodeKey(QStringView key);
// The port key inside a node key ("SIM123" -> "12").
inline QString portKeyOfNodeKey(const QString& nodeKey) {
    return nodeKey.mid(3, 2);
}

} // namespace nodekeys

// Port number of slave x, module y, or of the node key sKey when one is given
// (its 4th and 5th characters are the slave and module digits).
int getNumPort(int x, int y, const QString& sKey = {});
// "Port n" for a node key.
QString getTextPort(const QString& sKey);
// Pads text to length with fill on the right (right = true) or the left.
QString PadText(const QString& text, int length, QChar fill, bool right);
