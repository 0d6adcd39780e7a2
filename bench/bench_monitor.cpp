// Live monitor: status indications analysed by the console's dispatcher and
// drawn by the shown monitor window (offscreen), with real timers so the
// window's coalesced repaint runs as it does for an operator.
//
// Part 1, throughput: as many lines as possible, the event loop turned every
// 100 lines (so repaints, animations and the talk-time tick run in between).
// Part 2, steadiness: 1 000 lines per second for ten seconds, fed by a 10 ms
// timer in groups of ten; a 5 ms probe timer measures how late the event
// loop runs; repaints of the port cells are counted.
//
// Usage: QT_QPA_PLATFORM=offscreen bench_monitor [lines]   (default 200000)

#include "app/console.h"
#include "monitor/ui/sim_status_window.h"
#include "seams/color_chooser.h"
#include "seams/scripted_prompter.h"
#include "seams/timer_source.h"
#include "seams/tone_player.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The indications a busy gateway sends: registration, signal, calls, SIM states, links, B-channels.
QStringList traffic() {
    QStringList lines;
    for (int port = 1; port <= 2; ++port) {
        const QString p = QStringLiteral("1%1").arg(port);
        for (int s = 0; s < 70; s += 7)
            lines << QStringLiteral("I_ALR%1,25,%2").arg(p + "0").arg(s);
        lines << QStringLiteral("I_ALR%1,22").arg(p + "0") << QStringLiteral("I_ALR%1,21,42501").arg(p + "0")
              << QStringLiteral("I_ALR%1,23").arg(p + "0") << QStringLiteral("I_ALR%1,40").arg(p + "1")
              << QStringLiteral("I_ALR%1,104,00012:34").arg(p + "1")
              << QStringLiteral("I_ALR%1,1,0501234567").arg(p + "1")
              << QStringLiteral("I_ALR%1,16").arg(p + "1")
              << QStringLiteral("I_ALR%1,4,00012:40").arg(p + "1")
              << QStringLiteral("I_ALR%1,6,16").arg(p + "1") << QStringLiteral("I_ALR%1,15,75,0").arg(p + "0")
              << QStringLiteral("I_ALR%1,29").arg(p + "2");
    }
    lines << "I_ALR000,021"
          << "I_ALR000,031"
          << "I_ALR000,010"
          << "I_ALR000,101,1,16"
          << "I_ALR000,140,1"
          << "I_ALR000,116,2,1,OK";
    return lines;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int total = argc > 1 ? QString::fromLatin1(argv[1]).toInt() : 200000;
    QTemporaryDir dir;
    RealTimerSource timers;
    ScriptedPrompter prompter;
    ScriptedColorChooser chooser;
    RecordingTonePlayer tones;
    Console console(AppPaths(dir.path()), timers, prompter);
    console.fillPortKeys();
    console.monitor().setTonePlayer(tones);
    SimStatusWindow window(console.monitor(), timers, chooser, prompter);
    window.resize(820, 560);
    window.show();
    QApplication::processEvents();
    const QStringList lines = traffic();

    // Part 1: throughput.
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < total; ++i) {
        console.objSpool().AnalyzeCmd(lines.at(i % lines.size()), true);
        if (i % 100 == 99)
            QApplication::processEvents();
    }
    QApplication::processEvents();
    const double seconds = clock.nsecsElapsed() / 1e9;
    std::printf("throughput: %d lines in %.3f s = %.0f lines/s, %d cell redraws\n", total, seconds,
                total / seconds, window.portRedraws());

    // Part 2: 1 000 lines/s for ten seconds.
    int sent = 0;
    qint64 worstLateMs = 0;
    QElapsedTimer probeClock;
    probeClock.start();
    qint64 lastProbe = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = probeClock.elapsed();
        worstLateMs = std::max(worstLateMs, now - lastProbe - 5);
        lastProbe = now;
    });
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(10);
    QObject::connect(&feed, &QTimer::timeout, [&] {
        for (int k = 0; k < 10; ++k)
            console.objSpool().AnalyzeCmd(lines.at(sent++ % lines.size()), true);
    });
    const int redrawsBefore = window.portRedraws();
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    lastProbe = probeClock.elapsed();
    probe.start();
    feed.start();
    app.exec();
    std::printf(
        "steady: %d lines in 10 s, event loop late by at most %lld ms, %d cell redraws (%.1f per s per "
        "cell)\n",
        sent, worstLateMs, window.portRedraws() - redrawsBefore,
        (window.portRedraws() - redrawsBefore) / 20.0);
    return 0;
}
