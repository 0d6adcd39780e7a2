#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

namespace testsupport {

// A throw-away PostgreSQL server: initdb makes a cluster in a temporary folder, pg_ctl runs it on a
// free loopback port (as the unprivileged user "nobody" when the tests run as root, since the
// server refuses to run as root), and the destructor stops it and removes the folder. Trust
// authentication for the user "halyard" on 127.0.0.1 only.
class PgCluster {
public:
    struct Options {
        bool durable = false; // fsync on (benchmarks); the tests run without it
    };

    PgCluster() : PgCluster(Options{}) {}
    explicit PgCluster(Options options);
    ~PgCluster();
    PgCluster(const PgCluster&) = delete;
    PgCluster& operator=(const PgCluster&) = delete;

    // The folder of initdb and pg_ctl (the newest installed version); empty when none is installed.
    static QString binDir();
    // Makes and starts the cluster; false with the reason in error().
    bool start();
    // Fast: the server ends its sessions and shuts down cleanly. Immediate: it stops at once, as in a
    // crash, and recovers when it starts again.
    enum class Stop { Fast, Immediate };
    bool stop(Stop how = Stop::Fast);
    bool restart();
    bool isRunning() const { return m_running; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // postgresql://halyard@127.0.0.1:<port>/postgres
    QString url() const;
    // Runs SQL through psql; the rows with their fields separated by '|'. Empty (and error() set)
    // when psql fails.
    QStringList query(const QString& sql);
    QString logText() const;

private:
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 60000);
    QString m_bin;
    Options m_options;
    std::unique_ptr<QTemporaryDir> m_dir;
    int m_port = 0;
    bool m_running = false;
    bool m_made = false;
    QString m_error;
    QString m_output;
};

} // namespace testsupport

// In a test class's initTestCase: starts a cluster into `member` (a std::unique_ptr<PgCluster>), or
// skips the whole class with the reason when the server programs are not installed.
#define HALYARD_START_PG_CLUSTER_OR_SKIP(member)                                                             \
    do {                                                                                                     \
        if (testsupport::PgCluster::binDir().isEmpty())                                                      \
            QSKIP("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb): "                      \
                  "scripts/install-deps.sh "                                                                 \
                  "installs it");                                                                            \
        member = std::make_unique<testsupport::PgCluster>();                                                 \
        QVERIFY2(member->start(), qPrintable(member->error()));                                              \
    } while (false)
