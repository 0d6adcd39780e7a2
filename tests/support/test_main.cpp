#include "test_main.h"

#include <QApplication>
#include <QFileInfo>
#include <cstdio>
#include <map>
#include <string>

namespace testsupport {
namespace {

std::map<std::string, RegisteredTest>& registry() {
    static std::map<std::string, RegisteredTest> tests;
    return tests;
}

// Runs one registered class with the application object its kind asks for, as QtTest's own main
// macros would: the remaining arguments are QtTest's.
int runOne(const RegisteredTest& test, int argc, char** argv) {
    QTest::setMainSourcePath(test.sourceFile);
    switch (test.app) {
    case AppKind::None:
        return test.run(argc, argv);
    case AppKind::Core: {
        QCoreApplication app(argc, argv);
        return test.run(argc, argv);
    }
    case AppKind::Gui: {
        QApplication app(argc, argv);
        app.setAttribute(Qt::AA_Use96Dpi, true);
        return test.run(argc, argv);
    }
    }
    return 1;
}

void listTests(std::FILE* to) {
    for (const auto& [name, test] : registry())
        std::fprintf(to, "%s\n", name.c_str());
}

} // namespace

bool registerTest(RegisteredTest test) {
    const std::string name = QFileInfo(QString::fromUtf8(test.sourceFile)).completeBaseName().toStdString();
    registry().emplace(name, std::move(test));
    return true;
}

} // namespace testsupport

int main(int argc, char** argv) {
    using namespace testsupport;
    if (argc < 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s <test> [QtTest options]\ntests:\n", argv[0]);
        listTests(stderr);
        return 2;
    }
    const auto found = registry().find(argv[1]);
    if (found == registry().end()) {
        std::fprintf(stderr, "no test named %s; tests:\n", argv[1]);
        listTests(stderr);
        return 2;
    }
    // QtTest sees the program name followed by its own options.
    argv[1] = argv[0];
    return runOne(found->second, argc - 1, argv + 1);
}
