/*
 * Checks AppPaths::choose. It uses the program folder when that folder can be written, and
 * otherwise falls back to a per-user folder. It seeds that folder with Setting.xml and Data.xml
 * from the program folder only where the user folder lacks them. Write permission is taken away
 * with QFile::setPermissions and given back by a scope guard, so QTemporaryDir can still remove
 * the tree afterwards.
 */
#include "file_access.h"
#include "file_bytes.h"
#include "seams/app_paths.h"
#include "test_main.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

// Where the console keeps its files when its program folder cannot be written.
class TestAppPaths : public QObject {
    Q_OBJECT
private slots:
    // Runs once before every test, since the read-only cases depend on permissions holding; each
    // also confirms this with isWritableNow.
    void initTestCase() { obeyFilePermissions(); }

    void aWritableProgramFolderIsUsedAsItIs() {
        QTemporaryDir top;
        const QString program = top.filePath("program");
        const QString user = top.filePath("user");
        QVERIFY(QDir().mkpath(program));
        QVERIFY(writeFileBytes(program + "/Setting.xml", "program settings"));
        const AppPaths paths = AppPaths::choose(program, user);
        QCOMPARE(paths.programDir(), program);
        QCOMPARE(paths.settingsFile(), program + "/Setting.xml");
        // With a writable program folder the user folder is never created.
        QVERIFY(!QFileInfo::exists(user));
    }

    void settingsOfAReadOnlyProgramFolderCarryOverOnce() {
        QTemporaryDir top;
        const QString program = top.filePath("program");
        const QString user = top.filePath("user/halyard");
        QVERIFY(QDir().mkpath(program));
        QVERIFY(writeFileBytes(program + "/Setting.xml", "program settings"));
        QVERIFY(writeFileBytes(program + "/Data.xml", "program histories"));
        // Read and execute only, so the folder can be listed but not written.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        QVERIFY2(!isWritableNow(program), "this test needs file permissions to hold");

        const AppPaths paths = AppPaths::choose(program, user);
        QCOMPARE(paths.programDir(), user);
        QCOMPARE(fileBytes(user + "/Setting.xml"), QByteArray("program settings"));
        QCOMPARE(fileBytes(user + "/Data.xml"), QByteArray("program histories"));

        // Later the per-user files are the operator's own: they are never replaced from the program folder.
        QVERIFY(writeFileBytes(user + "/Setting.xml", "user settings"));
        // With Data.xml removed, the second choose copies the missing file again and leaves the
        // edited Setting.xml alone.
        QVERIFY(QFile::remove(user + "/Data.xml"));
        QCOMPARE(AppPaths::choose(program, user).programDir(), user);
        QCOMPARE(fileBytes(user + "/Setting.xml"), QByteArray("user settings"));
        QCOMPARE(fileBytes(user + "/Data.xml"), QByteArray("program histories"));
        // Exactly the two files, hidden ones included, so nothing else is left in the user folder.
        QCOMPARE(QDir(user).entryList(QDir::Files | QDir::Hidden), (QStringList{"Data.xml", "Setting.xml"}));
    }

    void aReadOnlyProgramFolderWithoutSettingsStartsEmpty() {
        QTemporaryDir top;
        const QString program = top.filePath("program");
        const QString user = top.filePath("user");
        QVERIFY(QDir().mkpath(program + "/Setting.xml")); // a folder, not settings
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
        QVERIFY2(!isWritableNow(program), "this test needs file permissions to hold");
        QCOMPARE(AppPaths::choose(program, user).programDir(), user);
        // Nothing is copied from a Setting.xml that is a folder, so the user folder holds no
        // entries, hidden or not.
        QCOMPARE(QDir(user).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }
};

HALYARD_TEST_GUILESS_MAIN(TestAppPaths)
#include "tst_app_paths.moc"
