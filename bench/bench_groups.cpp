// Groups tree speed: a 2,000-record groups file read into the groups tables,
// the group layout built from it, the tree view filled, and a node shown
// (select, click, the port or SIM view filled from the model).
//
// Usage: QT_QPA_PLATFORM=offscreen bench_groups [records]   (default 2000)

#include "app/console.h"
#include "app/ui/main_pages.h"
#include "config/ui/main_page_editors.h"
#include "seams/scripted_prompter.h"
#include "seams/simulated_time.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFrame>
#include <QTemporaryDir>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Group rows numbered with two characters of 0-9A-Z, then both ports of the
// gateway with their SIMs in group "01": every record is usable.
QByteArray groupsFile(int records) {
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray bytes;
    const int groups = std::max(1, records - 10);
    for (int i = 1; i <= groups; ++i) {
        const QString number = QString(QLatin1Char(digits[(i / 36) % 36])) + QLatin1Char(digits[i % 36]);
        bytes += GroupsTables::encodeRecord({"GRP", number, "GRP" + number, "Group " + number, {}});
    }
    for (int m = 1; m <= 2; ++m) {
        const QString port = QStringLiteral("MOD1%1").arg(m);
        bytes += GroupsTables::encodeRecord({"GSM", "  ", port, QStringLiteral("Port %1").arg(m), "PRT01"});
        for (int k = 1; k <= 4; ++k)
            bytes += GroupsTables::encodeRecord({"SIM", "  ", QStringLiteral("SIM1%1%2").arg(m).arg(k),
                                                 QStringLiteral("SIM %1").arg(k), port});
    }
    return bytes;
}

struct Figures {
    std::vector<double> ms;
    void add(double value) { ms.push_back(value); }
    double median() {
        std::sort(ms.begin(), ms.end());
        return ms[ms.size() / 2];
    }
    double best() { return *std::min_element(ms.begin(), ms.end()); }
};

double timed(const std::function<void()>& run) {
    QElapsedTimer timer;
    timer.start();
    run();
    return double(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("groups.dat"));
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(groupsFile(records));
    }
    SimulatedTimeSource time;
    ScriptedPrompter prompter;
    Console console(AppPaths(dir.path()), time, prompter);
    console.navigator().pressed(QStringLiteral("call"));
    QFrame* page = mainpages::buildPage(0, nullptr);
    MainPageEditors editors(page, {console.model(), console.groupsTree(), console.requests(),
                                   console.portEditor(), console.simEditor()});
    page->resize(1000, 640);
    page->show();
    // Both ports read, as after a connection.
    console.objSpool().AnalyzeCmd(QStringLiteral("A_MOD11,2,,0,120,3,2,3,16,40,1,125,2"), false);
    console.objSpool().AnalyzeCmd(QStringLiteral("A_MOD12,0,,0,0,254,35,4,20,100,0,50,0"), false);
    console.objSpool().AnalyzeCmd(
        QStringLiteral(
            "A_SIM122,00972,0000,0,2,59999,0,517,0,0,0,30084517,62,00000000,0,00000000,0,00000000,0,0"),
        false);

    Figures load, logic, build, show, showSim;
    int nodes = 0;
    for (int round = 0; round < 7; ++round) {
        load.add(timed([&] { console.groupsTables().LoadGroupsFile(path, true); }));
        {
            // The logic tree alone: nothing listens.
            GroupsTree alone(console.model(), console.groupsTables(), console.requests(), prompter);
            logic.add(timed([&] { alone.BuildGroupsTree(true); }));
        }
        // Builds the logic tree and, through its signal, fills the tree view.
        build.add(timed([&] {
            console.groupsTree().BuildGroupsTree(true);
            QCoreApplication::processEvents();
        }));
        nodes = int(console.groupsTree().nodes().size());
        show.add(timed([&] {
            console.groupsTree().select(QStringLiteral("MOD12"));
            console.groupsTree().click();
            QCoreApplication::processEvents();
        }));
        showSim.add(timed([&] {
            console.groupsTree().select(QStringLiteral("SIM122"));
            console.groupsTree().click();
            QCoreApplication::processEvents();
        }));
    }
    std::printf("%d records, %d tree nodes\n", records, nodes);
    std::printf("load groups file        median %7.2f ms  best %7.2f ms\n", load.median(), load.best());
    std::printf("build tree (logic)      median %7.2f ms  best %7.2f ms\n", logic.median(), logic.best());
    std::printf("build tree + view       median %7.2f ms  best %7.2f ms\n", build.median(), build.best());
    std::printf("show a port node        median %7.2f ms  best %7.2f ms\n", show.median(), show.best());
    std::printf("show a SIM node         median %7.2f ms  best %7.2f ms\n", showSim.median(), showSim.best());
    delete page;
    return 0;
}
