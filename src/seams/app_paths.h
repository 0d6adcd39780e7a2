#pragma once

#include <QString>

// Where the console keeps its files: the program folder with Setting.xml and
// Data.xml, and its data/ folder (groups files, CDR databases, exports).
class AppPaths {
public:
    // sharedDataDir: where an installation keeps read-only data (the CDR template); empty for none.
    explicit AppPaths(QString programDir, QString sharedDataDir = QString());
    // The executable's folder, or the per-user data folder when that is not writable or when the
    // program is installed (a share/halyard folder beside its bin folder).
    static AppPaths forInstalledProgram();
    // The per-user data folder, ~/.local/share/halyard (or $XDG_DATA_HOME/halyard): the console's, and
    // the same for every program of the installation whatever its own name, so the collector writes
    // where the console reads.
    static QString userDataDir();
    // A folder the operator named (--data-dir); made when missing, false in *made when that fails.
    static AppPaths forDataDir(const QString& dir, bool* made);
    // Whether the folder exists or can be made, and can be written (made when missing).
    static bool canHoldData(const QString& dir);
    // The installation's read-only data folder when the program in programDir is installed
    // (<prefix>/bin/halyard with <prefix>/share/halyard); empty otherwise.
    static QString sharedDataDirOf(const QString& programDir);
    // programDir when it is writable; otherwise userDir, created when missing. Setting.xml and Data.xml
    // found in programDir are copied into userDir when userDir has no file of that name yet, so the
    // settings carry over the first time the per-user folder is used and never overwrite it later.
    static AppPaths choose(const QString& programDir, const QString& userDir);

    QString programDir() const { return m_programDir; }
    QString dataDir() const;
    QString settingsFile() const;
    QString historyFile() const;
    QString inProgramDir(const QString& name) const;
    QString inDataDir(const QString& name) const;
    // The empty CDR database new gateway databases are copied from: data/CDR.mdb when there is one,
    // else the installation's copy.
    QString cdrTemplate() const;
    // Creates the data/ folder when it is missing; false when that fails.
    bool ensureDataDir() const;

private:
    QString m_programDir;
    QString m_sharedDataDir;
};
