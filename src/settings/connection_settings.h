#pragma once

#include <QString>

// Section "IPConfig" of Setting.xml: how the console connected last time.
namespace connectionsettings {

struct Saved {
    QString lastCon; // "1" TCP, "0" serial
    QString comPort; // ComPort: a number ("3" is COM 3) or a device path
    QString netPort; // NetPort: the TCP port
    // Reconnect: seconds after a lost link before the console connects again on its own;
    // 0 (the default, also for a missing or unusable value) never does.
    int reconnectSeconds = 0;
};

constexpr int kMaxReconnectSeconds = 3600;

Saved load(const QString& settingsFile);

// Records that the connection dialog was answered, even by Cancel: RecMode "0".
void markChoiceMade(const QString& settingsFile);
// Records a connection about to be opened: LastCon, and the serial port
// (ComPort) or the TCP port (NetPort).
void remember(const QString& settingsFile, bool tcp, const QString& port);
// Stores Reconnect (0: off), within 0 and kMaxReconnectSeconds.
void rememberReconnect(const QString& settingsFile, int seconds);

} // namespace connectionsettings
