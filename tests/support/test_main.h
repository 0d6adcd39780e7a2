#pragma once

// One test program per test folder: each tst_*.cpp registers its test class with
// HALYARD_TEST_MAIN (or the GUILESS / APPLESS forms) instead of defining main(),
// and the folder's program runs the class named by its first argument:
//
//   tests_link tst_line_framing [QtTest options...]
//
// Every CTest case still runs one class in its own process, as before.

#include <QTest>
#include <functional>
#include <memory>

namespace testsupport {

enum class AppKind { None, Core, Gui };

struct RegisteredTest {
    const char* sourceFile;
    AppKind app;
    std::function<int(int argc, char** argv)> run;
};

// Adds a test class under the base name of its source file ("tst_line_framing").
bool registerTest(RegisteredTest test);

} // namespace testsupport

#define HALYARD_TEST_REGISTER(TestObject, kind)                                                              \
    static const bool halyardTestRegistered_##TestObject =                                                   \
        testsupport::registerTest({__FILE__, kind, [](int argc, char** argv) {                               \
                                       QTest::Internal::callInitMain<TestObject>();                          \
                                       TestObject tc;                                                        \
                                       return QTest::qExec(&tc, argc, argv);                                 \
                                   }});

#define HALYARD_TEST_MAIN(TestObject) HALYARD_TEST_REGISTER(TestObject, testsupport::AppKind::Gui)
#define HALYARD_TEST_GUILESS_MAIN(TestObject) HALYARD_TEST_REGISTER(TestObject, testsupport::AppKind::Core)
#define HALYARD_TEST_APPLESS_MAIN(TestObject) HALYARD_TEST_REGISTER(TestObject, testsupport::AppKind::None)
