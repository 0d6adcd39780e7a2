#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

// One gateway of the fleet: reached over TCP (host and port) or a serial device, downloaded every
// interval seconds.
struct FleetGateway {
    QString name;
    QString host;
    quint16 port = 4001;
    QString serial;
    int intervalSeconds = 300;

    bool isSerial() const { return !serial.isEmpty(); }
    // "host:port" or the device path, for log lines.
    QString address() const;
};

// The fleet file (JSON):
//   { "store": "postgresql://collector@db.example:5432/cdr",        (optional; --store wins)
//     "dateFormat": 0,                                              (optional: 0 year first, 1 day first)
//     "connections": 100,                         (optional; --connections wins: gateways connected at once)
//     "gateways": [ { "name": "north", "host": "10.0.0.5", "port": 4001, "interval": 300 },
//                   { "name": "lab", "serial": "/dev/ttyUSB0", "interval": 900 } ] }
// Names are unique; "interval" is in seconds (default 300, at least 10).
struct Fleet {
    static constexpr int kMinIntervalSeconds = 10;
    static constexpr int kDefaultIntervalSeconds = 300;
    static constexpr int kMostConnections = 65535;

    std::vector<FleetGateway> gateways;
    QString store;
    int dateFormat = 0;
    int connections = 0; // at most this many gateways connected at once; 0 when the file names none

    // The fleet, or nothing with the reason (naming the gateway and the key) in *error.
    static std::optional<Fleet> parse(const QByteArray& json, QString* error);
    static std::optional<Fleet> load(const QString& fileName, QString* error);
    // A number of connections as the fleet file and the command line take it: a whole number from 1 to
    // kMostConnections; nothing for anything else.
    static std::optional<int> connectionsFrom(const QJsonValue& value);
};
