#pragma once

#include <QDir>
#include <QString>
#include <QWidget>

namespace testsupport {

// With HALYARD_SHOTS naming a folder, leaves a picture of the widget there (name.png) to look at by eye;
// without it, nothing is written.
inline void keepPicture(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("HALYARD_SHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace testsupport
