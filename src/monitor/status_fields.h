#pragma once

#include <QString>
#include <QStringView>

// How the status record rules read the fields of a record.
namespace statusfields {

// Network code 20 has no entry in the status text table; this is what it shows.
inline constexpr QStringView kNoNetworkText = u"NO NETWORK";

// The leading number of a field, clamped to an int: numbers from the wire fit
// an int for every use here, anything larger is out of range anyway.
int numberOf(QStringView text);

// The text of a status code exactly as received. A code without a text throws
// LineAnalysisError: it ends the record that needed it.
QString textOf(QStringView code);

// Port number of an address's slave and module digits; throws LineAnalysisError
// outside the gateway.
int portOfAddress(int slave, int module);

} // namespace statusfields
