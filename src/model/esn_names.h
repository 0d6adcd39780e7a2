#pragma once

#include <QString>
#include <QStringView>

// The ESN comes from the network and ends up in file names. Only an ESN made of
// letters, digits, '-' and '_' (at most 64 characters) names a file as it
// stands. Any other ESN names its files by a stand-in derived from the whole of
// it, so no name built from an ESN can leave the data folder, and no two
// gateways share a file.
namespace esnnames {

bool isSafeForFileName(const QString& esn);
// The part of a file name that stands for the gateway: the ESN itself when it is
// safe; otherwise its letters, digits, '-' and '_' (the first 32), a '+' (which
// no safe ESN holds, so a stand-in never meets a real ESN) and the first 16 hex
// digits (64 bits) of the SHA-256 of the whole ESN. Empty for an empty ESN.
QString fileStem(const QString& esn);
// The stand-in earlier versions gave an unsafe ESN: the same readable part and
// '+', then only 8 hex digits of the SHA-1, which two ESNs can share. Files
// named so before are still found (see fileName); no new file is named so.
QString legacyFileStem(const QString& esn);

// prefix + stem + suffix, relative to the program folder ("data/CDR" + stem +
// ".mdb"); empty for an empty ESN (the caller names the files of a gateway
// without ESN). When programDir is given and the gateway's file exists there
// only under its legacy stem, that name is kept, so the file made by an
// earlier version goes on being used, unless another ESN has claimed the
// legacy stem (see claimLegacyStem).
QString fileName(QStringView prefix, const QString& esn, QStringView suffix,
                 const QString& programDir = QString());
// A legacy stem may stand for several ESNs: the first gateway to use files under
// it since the change claims it ("data/<legacy stem>.owner" holds the SHA-256 of
// its ESN), so no other gateway ever opens them. True when esn holds the claim
// (made now if nobody had it).
bool claimLegacyStem(const QString& esn, const QString& programDir);
// "data/groups<stem>.dat" and "data/CDR<stem>.mdb", as fileName names them.
QString groupsFileName(const QString& esn, const QString& programDir = QString());
QString cdrDatabaseName(const QString& esn, const QString& programDir = QString());

} // namespace esnnames
