#pragma once

#include <QByteArray>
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
//     "gateways": [ { "name": "north", "host": "10.0.0.5", "port": 4001, "interval": 300 },
//                   { "name": "lab", "serial": "/dev/ttyUSB0", "interval": 900 } ] }
// Names are unique; "interval" is in seconds (default 300, at least 10).
struct Fleet {
    static constexpr int kMinIntervalSeconds = 10;
    static constexpr int kDefaultIntervalSeconds = 300;

    std::vector<FleetGateway> gateways;
    QString store;
    int dateFormat = 0;

    // The fleet, or nothing with the reason (naming the gateway and the key) in *error.
    static std::optional<Fleet> parse(const QByteArray& json, QString* error);
    static std::optional<Fleet> load(const QString& fileName, QString* error);
};
