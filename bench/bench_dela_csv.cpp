// DELA CSV import and export of a full table, and the refusal of a huge file.
// Prints the median and best of several rounds; no assertion is timed.

#include "config/dela_csv.h"
#include "config/dela_table.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Figures {
    double median = 0;
    double best = 0;
};

template <class Run> Figures measure(int rounds, Run&& run) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        run();
        ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

void print(const char* what, const Figures& f) {
    std::printf("%-48s median %8.3f ms   best %8.3f ms\n", what, f.median, f.best);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir(argc > 1 ? QString::fromLocal8Bit(argv[1]) + QStringLiteral("/dela-XXXXXX")
                               : QString());
    if (!dir.isValid())
        return 1;
    // A full unlimited table with the longest cells: 259 rows of 50 + 50 characters.
    DelaTable table(DelaTable::Kind::Unlimited);
    for (int i = 0; i < DelaTable::kRows; ++i)
        table.setEntry(i, {QString::number(i).rightJustified(DelaTable::kMaxCellText, u'1'),
                           QString::number(i).rightJustified(DelaTable::kMaxCellText, u'2'),
                           {}});
    const auto entries = table.entries();
    const QString path = dir.filePath(QStringLiteral("full.csv"));
    constexpr int kRounds = 51;

    print("export of 259 rows (QSaveFile, rename)", measure(kRounds, [&] {
              if (!delacsv::exportFile(path, entries))
                  std::abort();
          }));
    print("import of 259 rows (validated)", measure(kRounds, [&] {
              const auto result = delacsv::importFile(path);
              if (!result.ok || result.entries.size() != entries.size())
                  std::abort();
              table.replaceAll(result.entries);
          }));

    // A 1 GiB file (sparse where the file system allows): refused by its size.
    const QString huge = dir.filePath(QStringLiteral("huge.csv"));
    {
        QFile file(huge);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(1) << 30))
            return 1;
    }
    print("import of a 1 GiB file (refused)", measure(kRounds, [&] {
              if (delacsv::importFile(huge).ok)
                  std::abort();
          }));
    // A 256 KiB file of one line (the largest read): that line is refused, by its number.
    const QString longLine = dir.filePath(QStringLiteral("line.csv"));
    {
        QFile file(longLine);
        if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(delacsv::kMaxFileBytes, '7')) < 0)
            return 1;
    }
    print("import of a 256 KiB single line (refused)", measure(kRounds, [&] {
              const auto result = delacsv::importFile(longLine);
              if (!result.entries.empty() || result.refused.size() != 1)
                  std::abort();
          }));
    return 0;
}
