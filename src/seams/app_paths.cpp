/*
 * Resolves where the program's settings, history and data files live: the constructor fixes a
 * program folder and an optional read-only shared folder, the static choosers pick them from the
 * executable's location, and the accessors build every file path from those two.
 * forInstalledProgram tries the installed layout first and falls back to choose, which copies the
 * settings and history files across when it switches to the per-user folder.
 */
#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

// Copies a regular file in slices (its size does not matter here) through QSaveFile, so a copy cut short
// leaves nothing behind.
bool copyFile(const QString& from, const QString& to) {
    QFile in(from);
    QSaveFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    constexpr qint64 kSlice = 64 * 1024;
    while (!in.atEnd()) {
        const QByteArray slice = in.read(kSlice);
        // A read error, or a write that takes fewer bytes than the slice, cancels the save.
        if (in.error() != QFileDevice::NoError || out.write(slice) != slice.size()) {
            out.cancelWriting();
            return false;
        }
    }
    return out.commit();
}

} // namespace

AppPaths::AppPaths(QString programDir, QString sharedDataDir)
    : m_programDir(QDir::cleanPath(std::move(programDir))), m_sharedDataDir(std::move(sharedDataDir)) {}

QString AppPaths::sharedDataDirOf(const QString& programDir) {
    // A program in <prefix>/bin gives <prefix>/share/<folder>, but the folder counts only when it
    // holds CDR.mdb; otherwise the result is empty.
    const QString shared = QDir::cleanPath(programDir + QStringLiteral("/../share/halyard"));
    return QFileInfo(shared + QStringLiteral("/CDR.mdb")).isFile() ? shared : QString();
}

QString AppPaths::userDataDir() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/halyard");
}

AppPaths AppPaths::forInstalledProgram() {
    const QString programDir = QCoreApplication::applicationDirPath();
    const QString userDir = userDataDir();
    const QString shared = sharedDataDirOf(programDir);
    // An installed program never writes beside itself, even when run by a user who could.
    if (!shared.isEmpty()) {
        QDir().mkpath(userDir);
        return AppPaths(userDir, shared);
    }
    return choose(programDir, userDir);
}

bool AppPaths::canHoldData(const QString& dir) {
    return QDir().mkpath(dir) && QFileInfo(dir).isWritable();
}

AppPaths AppPaths::forDataDir(const QString& dir, bool* made) {
    *made = canHoldData(dir);
    // The returned paths use the absolute form of dir whether or not canHoldData succeeded.
    return AppPaths(QFileInfo(dir).absoluteFilePath(),
                    sharedDataDirOf(QCoreApplication::applicationDirPath()));
}

AppPaths AppPaths::choose(const QString& programDir, const QString& userDir) {
    if (QFileInfo(programDir).isWritable())
        return AppPaths(programDir);
    QDir().mkpath(userDir);
    AppPaths paths(userDir);
    const AppPaths program(programDir);
    const std::pair<QString, QString> files[] = {{program.settingsFile(), paths.settingsFile()},
                                                 {program.historyFile(), paths.historyFile()}};
    for (const auto& [from, to] : files) {
        const QFileInfo target(to);
        // exists() follows links, so a dangling symlink reports false; the isSymLink check makes
        // such a link block the copy too. A failed copy leaves that file absent in userDir.
        if (QFileInfo(from).isFile() && !target.exists() && !target.isSymLink())
            copyFile(from, to);
    }
    return paths;
}

QString AppPaths::dataDir() const {
    return inProgramDir(QStringLiteral("data"));
}
QString AppPaths::settingsFile() const {
    return inProgramDir(QStringLiteral("Setting.xml"));
}
QString AppPaths::historyFile() const {
    return inProgramDir(QStringLiteral("Data.xml"));
}
QString AppPaths::inProgramDir(const QString& name) const {
    return m_programDir + QLatin1Char('/') + name;
}
QString AppPaths::inDataDir(const QString& name) const {
    return dataDir() + QLatin1Char('/') + name;
}
QString AppPaths::cdrTemplate() const {
    const QString own = inDataDir(QStringLiteral("CDR.mdb"));
    // With no shared folder, the own path is returned even when that file does not exist.
    if (m_sharedDataDir.isEmpty() || QFileInfo(own).isFile())
        return own;
    return m_sharedDataDir + QStringLiteral("/CDR.mdb");
}

bool AppPaths::ensureDataDir() const {
    return QDir().mkpath(dataDir());
}
