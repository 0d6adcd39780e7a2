/*
 * PgCluster drives PostgreSQL's command-line programs through a single helper, run, which keeps
 * the merged output in m_output and the reason for any failure in m_error. start makes the folder,
 * runs initdb and picks a port only on its first success (m_made), so a later stop and start reuse
 * the same data and port. query goes through psql on that port. When the process runs as root, the
 * folder is handed to "nobody" and the server programs run through runuser.
 */
#include "pg_cluster.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <pwd.h>
#include <unistd.h>

namespace testsupport {

namespace {

// Checks the effective user id, the one the kernel uses for permission checks.
bool runningAsRoot() {
    return ::geteuid() == 0;
}

// Every file of the cluster belongs to the user the server runs as.
bool giveToServerUser(const QString& path) {
    if (!runningAsRoot())
        return true;
    // Fails when there is no user "nobody". Only the top folder is handed over; initdb, running as
    // that user, creates everything inside it.
    const passwd* user = ::getpwnam("nobody");
    return user && ::chown(path.toLocal8Bit().constData(), user->pw_uid, user->pw_gid) == 0;
}

} // namespace

PgCluster::PgCluster(Options options) : m_bin(binDir()), m_options(options) {}

PgCluster::~PgCluster() {
    // Stops at once without waiting for sessions. Once this body ends, m_dir's destructor removes
    // the folder.
    if (m_running) {
        run(m_bin + QStringLiteral("/pg_ctl"),
            {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("db")), QStringLiteral("-m"),
             QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("stop")});
    }
}

QString PgCluster::binDir() {
    QDir root(QStringLiteral("/usr/lib/postgresql"));
    QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCollator numeric;
    numeric.setNumericMode(true);
    // Sorted newest first by numeric comparison, so "16" comes before "9", where a plain string
    // sort would put "9" first. The first version that has both programs is used.
    std::sort(versions.begin(), versions.end(),
              [&numeric](const QString& a, const QString& b) { return numeric.compare(a, b) > 0; });
    for (const QString& version : versions) {
        const QString bin = root.filePath(version + QStringLiteral("/bin"));
        if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
            return bin;
    }
    return QString();
}

bool PgCluster::run(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Before start has made the cluster folder, programs run in the system's temporary folder.
    process.setWorkingDirectory(m_dir ? m_dir->path() : QDir::tempPath());
    // psql keeps the current user even under root: it only connects over TCP as "halyard".
    if (runningAsRoot() && !program.endsWith(QLatin1String("/psql"))) {
        // The server's own programs run as the unprivileged user.
        process.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("nobody"),
                                                             QStringLiteral("--"), program} +
                                                     arguments);
    } else {
        process.start(program, arguments);
    }
    // On a timeout the process is killed and reaped, and m_output keeps whatever the previous run
    // left in it.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        m_error = program + QStringLiteral(" did not finish: ") + process.errorString();
        return false;
    }
    m_output = QString::fromLocal8Bit(process.readAll());
    // A crash and a non-zero exit code both count as failure; the merged stderr text goes into the
    // reason.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        m_error = program + QStringLiteral(" failed: ") + m_output.trimmed();
        return false;
    }
    return true;
}

bool PgCluster::start() {
    // Calling start again while the server runs does nothing and succeeds.
    if (m_running)
        return true;
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL is not installed (no /usr/lib/postgresql/*/bin/initdb)");
        return false;
    }
    // If initdb fails, m_made stays false, so the next start replaces m_dir with a fresh folder
    // and tries again.
    if (!m_made) {
        m_dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/halyard-pg-XXXXXX"));
        if (!m_dir->isValid() || !giveToServerUser(m_dir->path())) {
            m_error = QStringLiteral("cannot make a folder for the cluster");
            return false;
        }
        if (!run(m_bin + QStringLiteral("/initdb"),
                 {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("db")), QStringLiteral("-U"),
                  QStringLiteral("halyard"), QStringLiteral("--auth=trust"), QStringLiteral("-E"),
                  QStringLiteral("UTF8"), QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
                 120000))
            return false;
        m_made = true;
        // A free loopback port (another program may take it first: then start fails and says so).
        QTcpServer probe;
        // Port 0 lets the system choose a free port. The probe closes when it goes out of scope,
        // so the port is only reserved until then.
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
    }
    // -p sets the port, and -k puts the server's Unix socket in the cluster folder;
    // listen_addresses keeps TCP on loopback.
    QStringList settings{QStringLiteral("-p %1").arg(m_port), QStringLiteral("-k %1").arg(m_dir->path()),
                         QStringLiteral("-c listen_addresses=127.0.0.1")};
    // Without durability, these three settings give up crash safety for speed.
    if (!m_options.durable)
        settings << QStringLiteral("-c fsync=off") << QStringLiteral("-c synchronous_commit=off")
                 << QStringLiteral("-c full_page_writes=off");
    // -w -t 60 waits up to 60 s for the server to accept connections; the 90 s process timeout
    // leaves room beyond that.
    if (!run(m_bin + QStringLiteral("/pg_ctl"),
             {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("db")), QStringLiteral("-l"),
              m_dir->filePath(QStringLiteral("server.log")), QStringLiteral("-o"), settings.join(u' '),
              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")},
             90000))
        return false;
    m_running = true;
    return true;
}

bool PgCluster::stop(Stop how) {
    if (!m_running)
        return true;
    m_running = false;
    return run(m_bin + QStringLiteral("/pg_ctl"),
               {QStringLiteral("-D"), m_dir->filePath(QStringLiteral("db")), QStringLiteral("-m"),
                how == Stop::Immediate ? QStringLiteral("immediate") : QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop")});
}

bool PgCluster::restart() {
    // Uses the Fast stop, and start is skipped if the stop fails. Because m_made is already true,
    // the same data and port come back.
    return stop() && start();
}

QString PgCluster::url() const {
    return QStringLiteral("postgresql://halyard@127.0.0.1:%1/postgres").arg(m_port);
}

QStringList PgCluster::query(const QString& sql) {
    // -X skips psqlrc, -A and -t give bare unaligned rows, and ON_ERROR_STOP makes a failing
    // statement end psql with a non-zero exit, which run reports.
    if (!run(m_bin + QStringLiteral("/psql"),
             {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
              QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
              QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
              QStringLiteral("-U"), QStringLiteral("halyard"), QStringLiteral("-d"),
              QStringLiteral("postgres"), QStringLiteral("-c"), sql}))
        return {};
    // SkipEmptyParts drops the final newline, so one row "1|abc" gives a single entry.
    return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString PgCluster::logText() const {
    // Before start there is no folder: the empty path fails to open and the result is empty.
    QFile file(m_dir ? m_dir->filePath(QStringLiteral("server.log")) : QString());
    return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
}

} // namespace testsupport
