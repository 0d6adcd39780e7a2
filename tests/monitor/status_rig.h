/*
 * Lets monitor tests feed protocol lines into a status model and check that exactly the expected
 * fields changed. describe flattens every port, B-channel and system field into a "group.field"
 * map, and startValues writes the same keys out by hand as the monitor shows them before any
 * message. differences applies a test's "key=value" changes to the start values and compares the
 * result with the model. Rig wires a spool's reply dispatcher to the status model, the system info
 * and forwarders for the allocation codes, and checkLines runs one table row through it.
 */
#pragma once

// A status model wired to a real link and dispatcher, fed with protocol lines,
// and a flat description of the model so a test can state exactly which
// fields a series of lines changed (every other field must keep its start value).

#include "config/system_info.h"
#include "link/c_spooling.h"
#include "model/gateway_model.h"
#include "monitor/status_model.h"
#include "seams/simulated_time.h"

#include <QMap>
#include <QStringList>
#include <QTest>
#include <functional>

namespace statusrig {

// Values outside the listed enumerators give "?", so an unexpected state shows as a difference
// instead of passing.
inline QString nameOf(LedState led) {
    switch (led) {
    case LedState::NoInfo:
        return QStringLiteral("NoInfo");
    case LedState::Red:
        return QStringLiteral("Red");
    case LedState::Yellow:
        return QStringLiteral("Yellow");
    case LedState::Green:
        return QStringLiteral("Green");
    }
    return QStringLiteral("?");
}

inline QString nameOf(PortShade shade) {
    switch (shade) {
    case PortShade::NotActive:
        return QStringLiteral("NotActive");
    case PortShade::Active:
        return QStringLiteral("Active");
    case PortShade::Connected:
        return QStringLiteral("Connected");
    case PortShade::Problem:
        return QStringLiteral("Problem");
    case PortShade::Alerting:
        return QStringLiteral("Alerting");
    }
    return QStringLiteral("?");
}

inline QString nameOf(Antenna antenna) {
    switch (antenna) {
    case Antenna::None:
        return QStringLiteral("None");
    case Antenna::Level0:
        return QStringLiteral("Level0");
    case Antenna::Level1:
        return QStringLiteral("Level1");
    case Antenna::Level2:
        return QStringLiteral("Level2");
    case Antenna::Level3:
        return QStringLiteral("Level3");
    case Antenna::Level4:
        return QStringLiteral("Level4");
    case Antenna::Unregistered:
        return QStringLiteral("Unregistered");
    }
    return QStringLiteral("?");
}

inline QString textOf(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Every field of the model: "port1.message", "bChannel2.shade", "system.comLed" ...
inline QMap<QString, QString> describe(const StatusModel& model) {
    // Keys are "port1.", "bChannel2." and "system." prefixes plus the field name.
    QMap<QString, QString> d;
    // Ports run from 1 to kPorts; differences compares only the keys that startValues lists.
    for (int p = 1; p <= StatusModel::kPorts; ++p) {
        const PortStatus& s = model.port(p);
        const QString k = QStringLiteral("port%1.").arg(p);
        d[k + "enabled"] = textOf(s.enabled);
        d[k + "bchNumber"] = QString::number(s.bchNumber);
        d[k + "bchText"] = s.bchText;
        d[k + "bchRed"] = textOf(s.bchRed);
        d[k + "netLed"] = nameOf(s.netLed);
        d[k + "netTip"] = s.netTip;
        d[k + "simLed"] = nameOf(s.simLed);
        d[k + "simTip"] = s.simTip;
        d[k + "shade"] = nameOf(s.shade);
        d[k + "simLabel"] = s.simLabel;
        d[k + "message"] = s.message;
        d[k + "number"] = s.number;
        d[k + "countText"] = s.countText;
        d[k + "networkId"] = s.networkId;
        d[k + "networkIdBold"] = textOf(s.networkIdBold);
        d[k + "registering"] = textOf(s.registering);
        d[k + "signalText"] = s.signalText;
        d[k + "antenna"] = nameOf(s.antenna);
        d[k + "connectedIcon"] = textOf(s.connectedIcon);
        d[k + "roaming"] = s.roaming;
        d[k + "bcchText"] = s.bcchText;
        d[k + "isCdma"] = textOf(s.isCdma);
        d[k + "absenceLatch"] = textOf(s.absenceLatch);
    }
    for (int n = 1; n <= StatusModel::kBChannels; ++n) {
        const BChannelStatus& b = model.bChannel(n);
        const QString k = QStringLiteral("bChannel%1.").arg(n);
        d[k + "enabled"] = textOf(b.enabled);
        // The shade is compared as its decimal number.
        d[k + "shade"] = QString::number(b.shade);
        d[k + "cause"] = b.cause;
    }
    const SystemStatus& sys = model.system();
    d["system.comLed"] = nameOf(sys.comLed);
    d["system.lanLed"] = nameOf(sys.lanLed);
    d["system.isdnLed"] = nameOf(sys.isdnLed);
    d["system.comRowShown"] = textOf(sys.comRowShown);
    d["system.lanRowShown"] = textOf(sys.lanRowShown);
    d["system.allocationText"] = sys.allocationText;
    d["system.slaveVersion"] = sys.slaveVersion;
    return d;
}

// The start values as the monitor shows them before any message, written out
// here rather than taken from the code.
inline QMap<QString, QString> startValues() {
    QMap<QString, QString> d;
    // Two ports and two B-channels are written out; a describe key missing from this map is never
    // compared.
    for (int p = 1; p <= 2; ++p) {
        const QString k = QStringLiteral("port%1.").arg(p);
        d[k + "enabled"] = "false";
        d[k + "bchNumber"] = "0";
        d[k + "bchText"] = "B-Ch #";
        d[k + "bchRed"] = "false";
        d[k + "netLed"] = "NoInfo";
        d[k + "netTip"] = "Network status: no info";
        d[k + "simLed"] = "NoInfo";
        d[k + "simTip"] = "Sim status: no info";
        d[k + "shade"] = "NotActive";
        d[k + "simLabel"] = "";
        d[k + "message"] = "";
        d[k + "number"] = "";
        d[k + "countText"] = "Count:";
        d[k + "networkId"] = "";
        d[k + "networkIdBold"] = "false";
        d[k + "registering"] = "false";
        d[k + "signalText"] = "";
        d[k + "antenna"] = "None";
        d[k + "connectedIcon"] = "false";
        d[k + "roaming"] = "";
        d[k + "bcchText"] = "BCCH:";
        d[k + "isCdma"] = "false";
        d[k + "absenceLatch"] = "false";
    }
    for (int n = 1; n <= 2; ++n) {
        const QString k = QStringLiteral("bChannel%1.").arg(n);
        d[k + "enabled"] = "false";
        d[k + "shade"] = "13022150";
        d[k + "cause"] = "";
    }
    d["system.comLed"] = "NoInfo";
    d["system.lanLed"] = "NoInfo";
    d["system.isdnLed"] = "NoInfo";
    d["system.comRowShown"] = "true";
    d["system.lanRowShown"] = "true";
    d["system.allocationText"] = "";
    d["system.slaveVersion"] = "";
    return d;
}

// Compares the model with its start values changed as listed ("key=value").
// Returns an empty text when they agree, otherwise one line per difference.
inline QString differences(const StatusModel& model, const QStringList& changes) {
    // Starts from the untouched model and overwrites only the listed fields.
    QMap<QString, QString> expected = startValues();
    QStringList problems;
    for (const QString& change : changes) {
        // Only the first '=' splits: "port1.message=a=b" sets port1.message to "a=b".
        const qsizetype eq = change.indexOf(QLatin1Char('='));
        const QString key = change.left(eq);
        // With no '=', eq is -1 and left(-1) yields the whole text; both that and an unknown key
        // are reported rather than silently added.
        if (eq < 0 || !expected.contains(key)) {
            problems << QStringLiteral("no such field in the expectation: ") + change;
            continue;
        }
        expected[key] = change.mid(eq + 1);
    }
    const QMap<QString, QString> actual = describe(model);
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // A key that describe lacks reads as an empty string and so shows up as a difference.
        const QString value = actual.value(it.key());
        if (value != it.value())
            problems << QStringLiteral("%1: is \"%2\", expected \"%3\"").arg(it.key(), value, it.value());
    }
    // One line per problem, e.g. port1.shade: is "Active", expected "Connected"; empty when the
    // model matches.
    return problems.join(QLatin1Char('\n'));
}

struct Rig {
    SimulatedTimeSource time;
    // The spool uses the time source declared just above.
    CSpooling spool{time};
    GatewayModel gateway;
    // The status model is built on the gateway model declared just before it.
    StatusModel status{gateway};
    SystemInfo systemInfo;
    // Counts status answers; onStatusAnswer, when set, runs after each count.
    int statusAnswers = 0;
    QList<bool> acknowledgements;
    std::function<void()> onStatusAnswer;

    Rig() {
        ReplyDispatcher& d = spool.dispatcher();
        // The first callback records each acknowledgement's isOK in order; the second counts
        // status answers.
        status.registerCodes(
            d, [this](bool isOK) { acknowledgements << isOK; },
            [this] {
                ++statusAnswers;
                if (onStatusAnswer)
                    onStatusAnswer();
            });
        systemInfo.registerCodes(d);
        // The allocation page owns these answers; its dispatcher rows hand them on like this.
        d.registerCode(u"A_PRT",
                       [&d](const Message& m) { d.RealTimeUpdate(QStringLiteral("PRT"), m.fields()); });
        d.registerCode(u"A_BCH",
                       [&d](const Message& m) { d.RealTimeUpdate(QStringLiteral("BCH"), m.fields()); });
        d.registerCode(u"A_SEL", [&d](const Message& m) {
            Fields fields = m.fields();
            // For SEL, the first field is replaced with the message's whole field text before it
            // is forwarded.
            fields[0] = m.fieldText().toString();
            d.RealTimeUpdate(QStringLiteral("SEL"), fields);
        });
    }

    // Lines go straight to AnalyzeCmd one after another, with no socket and no time passing.
    void feed(const QStringList& lines) {
        for (const QString& line : lines)
            spool.AnalyzeCmd(line, true);
    }
};

// The two columns of a table of cases: the lines fed in, the fields they change.
inline void addLineColumns() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("changes");
}

// Feeds the row's lines and checks that exactly the listed fields changed.
inline void checkLines() {
    // Each row holds the lines to feed and the "key=value" fields they should change; every other
    // field must keep its start value.
    QFETCH(QStringList, lines);
    QFETCH(QStringList, changes);
    // A fresh Rig per row, so no state carries over between rows.
    Rig rig;
    rig.feed(lines);
    const QString problems = differences(rig.status, changes);
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
}

} // namespace statusrig
