#pragma once

#include <QObject>
#include <QString>

// Tells whoever shows things to the operator about the settings files: a file that could not be read or
// saved, and every save. The settings layer shows no windows; the application forwards problem() to the
// operator. One instance per process; it lives in the main thread.
class SettingsNotifier : public QObject {
    Q_OBJECT
public:
    static SettingsNotifier& instance();

signals:
    // A settings file could not be read or saved. Raised once for a file in trouble, not for every save;
    // text names the file and, when the unreadable file was kept aside, where it went.
    void problem(const QString& file, const QString& text);
    // A settings file was written.
    void saved(const QString& file);

private:
    SettingsNotifier() = default;
};
