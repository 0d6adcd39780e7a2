#include "fleet_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

QString FleetGateway::address() const {
    return isSerial() ? serial : host + QLatin1Char(':') + QString::number(port);
}

namespace {

bool wholeNumber(const QJsonValue& value, qint64 low, qint64 high, qint64* out) {
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (number != double(qint64(number)) || number < double(low) || number > double(high))
        return false;
    *out = qint64(number);
    return true;
}

std::optional<FleetGateway> gatewayFrom(const QJsonValue& value, int index, QString* error) {
    const QString where = QStringLiteral("gateway %1").arg(index + 1);
    if (!value.isObject()) {
        *error = where + QStringLiteral(" is not an object");
        return std::nullopt;
    }
    const QJsonObject o = value.toObject();
    static const QSet<QString> known{QStringLiteral("name"), QStringLiteral("host"), QStringLiteral("port"),
                                     QStringLiteral("serial"), QStringLiteral("interval")};
    for (const QString& key : o.keys()) {
        if (!known.contains(key)) {
            *error = where + QStringLiteral(": unknown key \"%1\"").arg(key);
            return std::nullopt;
        }
    }
    FleetGateway g;
    g.name = o.value(QStringLiteral("name")).toString().trimmed();
    if (g.name.isEmpty()) {
        *error = where + QStringLiteral(" has no \"name\"");
        return std::nullopt;
    }
    for (QChar c : g.name) {
        if (c.category() == QChar::Other_Control) {
            *error = where + QStringLiteral(": the name holds a control character");
            return std::nullopt;
        }
    }
    const QString named = QStringLiteral("gateway \"%1\"").arg(g.name);
    g.host = o.value(QStringLiteral("host")).toString().trimmed();
    g.serial = o.value(QStringLiteral("serial")).toString().trimmed();
    if (g.host.isEmpty() == g.serial.isEmpty()) {
        *error = named + QStringLiteral(" needs either \"host\" or \"serial\"");
        return std::nullopt;
    }
    qint64 number = 0;
    if (o.contains(QStringLiteral("port"))) {
        if (g.isSerial() || !wholeNumber(o.value(QStringLiteral("port")), 1, 65535, &number)) {
            *error = named + QStringLiteral(": \"port\" must be a number from 1 to 65535 beside \"host\"");
            return std::nullopt;
        }
        g.port = quint16(number);
    }
    g.intervalSeconds = Fleet::kDefaultIntervalSeconds;
    if (o.contains(QStringLiteral("interval"))) {
        if (!wholeNumber(o.value(QStringLiteral("interval")), Fleet::kMinIntervalSeconds, 7 * 24 * 3600,
                         &number)) {
            *error = named + QStringLiteral(": \"interval\" must be whole seconds from %1 to 604800")
                                 .arg(Fleet::kMinIntervalSeconds);
            return std::nullopt;
        }
        g.intervalSeconds = int(number);
    }
    return g;
}

} // namespace

std::optional<Fleet> Fleet::parse(const QByteArray& json, QString* error) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error =
            QStringLiteral("not JSON: %1 at byte %2").arg(parseError.errorString()).arg(parseError.offset);
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the fleet file must hold one JSON object");
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    for (const QString& key : root.keys()) {
        if (key != u"gateways" && key != u"store" && key != u"dateFormat" && key != u"connections") {
            *error = QStringLiteral("unknown key \"%1\"").arg(key);
            return std::nullopt;
        }
    }
    Fleet fleet;
    if (root.contains(QStringLiteral("store"))) {
        if (!root.value(QStringLiteral("store")).isString()) {
            *error = QStringLiteral("\"store\" must be a text");
            return std::nullopt;
        }
        fleet.store = root.value(QStringLiteral("store")).toString().trimmed();
    }
    qint64 number = 0;
    if (root.contains(QStringLiteral("dateFormat"))) {
        if (!wholeNumber(root.value(QStringLiteral("dateFormat")), 0, 1, &number)) {
            *error = QStringLiteral("\"dateFormat\" must be 0 (year first) or 1 (day first)");
            return std::nullopt;
        }
        fleet.dateFormat = int(number);
    }
    if (root.contains(QStringLiteral("connections"))) {
        const auto connections = connectionsFrom(root.value(QStringLiteral("connections")));
        if (!connections) {
            *error =
                QStringLiteral("\"connections\" must be a whole number from 1 to %1").arg(kMostConnections);
            return std::nullopt;
        }
        fleet.connections = *connections;
    }
    const QJsonValue list = root.value(QStringLiteral("gateways"));
    if (!list.isArray() || list.toArray().isEmpty()) {
        *error = QStringLiteral("\"gateways\" must be a list of at least one gateway");
        return std::nullopt;
    }
    QSet<QString> names;
    const QJsonArray array = list.toArray();
    for (int i = 0; i < array.size(); ++i) {
        auto gateway = gatewayFrom(array.at(i), i, error);
        if (!gateway)
            return std::nullopt;
        if (names.contains(gateway->name)) {
            *error = QStringLiteral("two gateways are named \"%1\"").arg(gateway->name);
            return std::nullopt;
        }
        names.insert(gateway->name);
        fleet.gateways.push_back(*gateway);
    }
    return fleet;
}

std::optional<int> Fleet::connectionsFrom(const QJsonValue& value) {
    qint64 number = 0;
    if (!wholeNumber(value, 1, kMostConnections, &number))
        return std::nullopt;
    return int(number);
}

std::optional<Fleet> Fleet::load(const QString& fileName, QString* error) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = fileName + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // A fleet file is a few kilobytes; a huge one is a mistake, not a fleet.
    if (file.size() > 4 * 1024 * 1024) {
        *error = fileName + QStringLiteral(": larger than 4 MB");
        return std::nullopt;
    }
    QString reason;
    auto fleet = parse(file.readAll(), &reason);
    if (!fleet)
        *error = fileName + QStringLiteral(": ") + reason;
    return fleet;
}
