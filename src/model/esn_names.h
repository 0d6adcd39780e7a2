#pragma once

#include <QString>

// The ESN comes from the network and ends up in file names. Only an ESN made of
// letters, digits, '-' and '_' (at most 64 characters) may name a file, so a
// name built from it can never leave the data folder.
namespace esnnames {

bool isSafeForFileName(const QString& esn);
// "data/groups<ESN>.dat" and "data/CDR<ESN>.mdb", relative to the program folder.
QString groupsFileName(const QString& esn);
QString cdrDatabaseName(const QString& esn);

} // namespace esnnames
