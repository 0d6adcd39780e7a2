#pragma once

#include <QString>

// Where the console keeps its files: the program folder with Setting.xml and
// Data.xml, and its data/ folder (groups files, CDR databases, exports).
class AppPaths {
public:
    explicit AppPaths(QString programDir);
    // The executable's folder, or the per-user data folder when that is not writable.
    static AppPaths forInstalledProgram();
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
    // Creates the data/ folder when it is missing; false when that fails.
    bool ensureDataDir() const;

private:
    QString m_programDir;
};
