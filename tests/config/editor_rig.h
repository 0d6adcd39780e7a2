#pragma once

// The console connected to the in-process simulator, for the port and SIM
// editors: reads, groups files and writes go through the real queues.

#include "console_rig.h"
#include "model/groups_tables.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>

struct EditorRig : testsupport::ConsoleRig {
    EditorRig() {
        console.navigator().pressed(QStringLiteral("call")); // no automatic clicks unless a test asks
    }
    bool connect() { return openLink(); }
    // Reads one node (R_MOD11, R_SIM112 ...) through the request queue.
    bool read(const QString& key) {
        console.requests().startSingleRead(key, 1000);
        return testsupport::advanceUntil(
            time, [this] { return !console.requests().isRunning(); }, 5000, 2);
    }
    // Module types as a port presence answer sets them.
    void ports(const QString& one, const QString& two) {
        console.model().setModuleType(1, 1, one);
        console.model().setModuleType(1, 2, two);
    }
    // Writes a groups file, loads it and builds the group layout.
    void groups(const std::vector<GroupEntry>& rows) {
        QByteArray bytes;
        for (const GroupEntry& r : rows)
            bytes += GroupsTables::encodeRecord(r);
        QFile file(dir.filePath(QStringLiteral("groups.dat")));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        file.close();
        QVERIFY(console.groupsTables().LoadGroupsFile(file.fileName(), true));
        console.groupsTree().BuildGroupsTree(true);
    }
    bool writeEnded() {
        return testsupport::advanceUntil(
            time, [this] { return !console.writes().isRunning(); }, 30000);
    }
    QStringList commandsSent() const {
        return sim.receivedLines().filter(QRegularExpression(QStringLiteral("^C_")));
    }
    QString panel() { return console.progress().panelText(QStringLiteral("connect")); }
};

// Group 01 holding both ports, each with its four SIMs; group 02 with no ports.
inline std::vector<GroupEntry> bothPortsInGroup01() {
    std::vector<GroupEntry> rows{{"GRP", "01", "GRP01", "Group 1", ""},
                                 {"GRP", "02", "GRP02", "Group 2", ""}};
    for (int m = 1; m <= 2; ++m) {
        const QString port = QStringLiteral("MOD1%1").arg(m);
        rows.push_back({"GSM", "  ", port, QStringLiteral("Port %1").arg(m), "PRT01"});
        for (int k = 1; k <= 4; ++k)
            rows.push_back({"SIM", "  ", QStringLiteral("SIM1%1%2").arg(m).arg(k),
                            QStringLiteral("SIM %1").arg(k), port});
    }
    return rows;
}
