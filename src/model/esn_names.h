#pragma once

#include <QString>

// The ESN comes from the network and ends up in file names. Only an ESN made of
// letters, digits, '-' and '_' (at most 64 characters) names a file as it
// stands. Any other ESN names its files by a stand-in derived from the whole of
// it, so no name built from an ESN can leave the data folder, and no two
// gateways share a file.
namespace esnnames {

bool isSafeForFileName(const QString& esn);
// The part of a file name that stands for the gateway: the ESN itself when it is
// safe; otherwise its letters, digits, '-' and '_' (the first 32), a '+' (which
// no safe ESN holds, so a stand-in never meets a real ESN) and the first 8 hex
// digits of the SHA-1 of the whole ESN. Empty for an empty ESN.
QString fileStem(const QString& esn);
// "data/groups<stem>.dat" and "data/CDR<stem>.mdb", relative to the program
// folder; empty for an empty ESN (the caller names the files of a gateway
// without ESN).
QString groupsFileName(const QString& esn);
QString cdrDatabaseName(const QString& esn);

} // namespace esnnames
