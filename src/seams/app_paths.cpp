#include "app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

AppPaths::AppPaths(QString programDir) : m_programDir(QDir::cleanPath(std::move(programDir))) {}

AppPaths AppPaths::forInstalledProgram() {
    const QString exeDir = QCoreApplication::applicationDirPath();
    if (QFileInfo(exeDir).isWritable())
        return AppPaths(exeDir);
    const QString userDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(userDir);
    return AppPaths(userDir);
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
bool AppPaths::ensureDataDir() const {
    return QDir().mkpath(dataDir());
}
