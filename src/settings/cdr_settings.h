#pragma once

#include "seams/app_paths.h"

#include <QString>

// The CDR values of section "CDRConfig" in Setting.xml: download interval, automatic export and date order.
// All values are texts as the file holds them; a default-constructed object holds the defaults (Path aside,
// whose default depends on the program folder).
struct CdrSettings {
    QString DateFormat = QStringLiteral("0"); // "0": year first, any other number: day first
    QString DownLimit = QStringLiteral("0");  // minutes between automatic downloads, "0": none
    QString Header = QStringLiteral("1");     // "1": CSV exports start with a header line
    QString Mode = QStringLiteral("0");       // "0": export automatically when the store reaches Max
    QString Max = QStringLiteral("1000");     // record count that triggers the automatic export
    QString Path;                             // export folder, by default the data folder
    QString Format = QStringLiteral("0");     // "0" database copy, "1" CSV, "2" XML
    QString Store;                            // "": the per-gateway files; "postgresql://...": a server

    // Reads DateFormat, DownLimit, Header, Mode, Max, Path, Format and Store in that order (Store as it
    // stands, never written back). A missing, empty or
    // non-numeric value takes its default (Max also when it is 0; Path only when empty), and that default is
    // written back to the file, except for Header, and except for a default Path that names a file. "A
    // number" is a whole decimal number, optionally signed and surrounded by white space; a valid value is
    // kept exactly as stored.
    static CdrSettings loadAtStart(const AppPaths& paths);
    // Stores DownLimit, Header, Mode, Max, Format, Path and Store as they are, in one write. DateFormat is
    // not written: no window edits it, so a value the operator put in the file stays. A Path that names a
    // file (not a folder) is not stored: the file keeps the path it had.
    void save(const AppPaths& paths) const;
};
