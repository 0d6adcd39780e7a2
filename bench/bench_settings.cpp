// Start-up settings work with a large Setting.xml: what the console does with its settings files between the
// splash and the main window (the CDR section with its write-backs, the connection dialog's values, both
// history lists), timed, with the process's peak memory.
//
//   bench_settings [megabytes]      (default 100)
//
// The file is a well-formed settings file: the CDR section empty (so start-up writes its defaults back), then
// a section of filler values up to the size asked for.

#include "seams/app_paths.h"
#include "settings/cdr_settings.h"
#include "settings/connection_settings.h"
#include "settings/history_list.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool writeLargeSettings(const QString& path, qint64 bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<settings>\n <section name=\"IPConfig\">\n"
               "  <value key=\"LastCon\">1</value>\n </section>\n <section name=\"Filler\">\n");
    const QByteArray tail = " </section>\n</settings>\n";
    for (qint64 n = 0; file.size() + 100 + tail.size() < bytes; ++n)
        file.write(QByteArray("  <value key=\"k") + QByteArray::number(n) + "\">" + QByteArray(60, 'v') +
                   "</value>\n");
    file.write(tail);
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QByteArray(argv[1]).toLongLong() : 100;
    QTemporaryDir dir;
    const AppPaths paths(dir.path());
    if (!writeLargeSettings(paths.settingsFile(), megabytes * 1000 * 1000)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(paths.settingsFile()));
        return 1;
    }
    const qint64 size = QFileInfo(paths.settingsFile()).size();
    const long peakBefore = peakKiB();

    QElapsedTimer timer;
    timer.start();
    const CdrSettings cdr = CdrSettings::loadAtStart(paths);
    const connectionsettings::Saved saved = connectionsettings::load(paths.settingsFile());
    historylist::Load(paths.historyFile(), QStringLiteral("IPSave"), QString());
    historylist::Load(paths.historyFile(), QStringLiteral("DBGFilter"), QString());
    const qint64 ms = timer.elapsed();

    const QStringList left = QDir(dir.path()).entryList(QDir::Files);
    std::printf(
        "Setting.xml %.1f MB: start-up settings work %lld ms, peak memory %+ld MiB (process %ld MiB); "
        "Max=%s LastCon=%s; files: %s\n",
        double(size) / 1e6, ms, (peakKiB() - peakBefore) / 1024, peakKiB() / 1024, qPrintable(cdr.Max),
        qPrintable(saved.lastCon), qPrintable(left.join(QStringLiteral(", "))));
    return 0;
}
