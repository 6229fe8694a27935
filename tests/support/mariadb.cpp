/*
 * Runs MariaDB servers for tests as child processes and feeds them SQL through the mariadb
 * command-line client. PrivateMariaDb copies or creates a data directory, forks mariadbd on a free
 * loopback port and pings it with mariadb-admin until it answers. stop() sends SIGTERM and, if the
 * server does not exit, SIGKILL. A process-wide shared server is either the one whose port
 * VELMORA_TEST_MYSQL_PORT names or one started on first use and stopped at exit. TestDatabase
 * creates a uniquely named database on that server, loads the schema and optionally the demo rows,
 * queries it through a Qt connection named "test_<name>" and drops it when it goes.
 */
#include "support/mariadb.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

#include "support/net.h"

// VELMORA_SOURCE_DIR is fixed at build time, so "db/niz.sql" resolves inside the source tree
// wherever the tests run.
QString sourcePath(const QString &relative)
{
    return QStringLiteral(VELMORA_SOURCE_DIR "/") + relative;
}

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

QStringList clientArgs(int port)
{
    // --no-defaults keeps option files out. Root connects over TCP to the given port, without a
    // password.
    return {QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"), QStringLiteral("-h127.0.0.1"),
            QStringLiteral("-P%1").arg(port), QStringLiteral("-uroot"),
            QStringLiteral("--default-character-set=utf8mb4")};
}

// An empty db starts the client without a default database, so the SQL must name its tables fully
// or run USE itself.
void runClient(int port, const QString &db, const QByteArray &input)
{
    QProcess client;
    QStringList args = clientArgs(port);
    if (!db.isEmpty())
        args << db;
    client.start(QStringLiteral("mariadb"), args);
    if (!client.waitForStarted(10000))
        fail(QStringLiteral("mariadb client: %1").arg(client.errorString()));
    client.write(input);
    // Closing stdin gives the client end of input, so it exits after the last statement instead of
    // waiting for more.
    client.closeWriteChannel();
    client.waitForFinished(120000);
    // Fails on a crash or a non-zero exit, which the client gives when a statement fails. The
    // message is the client's stderr.
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        fail(QStringLiteral("mariadb client: %1").arg(QString::fromUtf8(client.readAllStandardError())));
}

} // namespace

PrivateMariaDb::~PrivateMariaDb()
{
    stop();
}

void PrivateMariaDb::start(const QString &dir)
{
    dir_ = dir;
    const QString data = dir + QStringLiteral("/data");
    // A template data directory is copied with cp -a. Otherwise a fresh one is made by
    // mariadb-install-db for the current USER, or for root when USER is unset.
    const QByteArray templ = qgetenv("VELMORA_TEST_MYSQL_TEMPLATE");
    if (!templ.isEmpty()) {
        if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), QString::fromLocal8Bit(templ), data}) != 0)
            fail(QStringLiteral("cannot copy the template data directory"));
    } else {
        QProcess install;
        install.setProcessChannelMode(QProcess::MergedChannels);
        install.start(QStringLiteral("mariadb-install-db"),
                      {QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + data,
                       QStringLiteral("--auth-root-authentication-method=normal"),
                       QStringLiteral("--user=") + QString::fromLocal8Bit(qgetenv("USER").isEmpty() ? "root" : qgetenv("USER")),
                       QStringLiteral("--skip-test-db")});
        if (!install.waitForFinished(120000) || install.exitCode() != 0)
            fail(QStringLiteral("mariadb-install-db: %1").arg(QString::fromUtf8(install.readAll())));
    }
    socket_ = dir + QStringLiteral("/sock");
    // The port was free when chosen; another process may bind it before the
    // server does. Such a start ends at once: choose again.
    for (int attempt = 1;; ++attempt) {
        port_ = freePort();
        // launch() returns false only when the log says the port was taken. After the fifth such
        // start pid_ is 0, and the whole error log is reported.
        if (launch() || attempt == 5)
            break;
    }
    if (pid_ <= 0)
        fail(QStringLiteral("mariadbd ended: %1").arg(errorLogSince(0)));
}

QString PrivateMariaDb::errorLogSince(qint64 offset) const
{
    QFile log(dir_ + QStringLiteral("/error.log"));
    // The offset lets a caller read only what one start wrote. A missing log, or an offset past
    // its end, gives an empty string.
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return QString();
    return QString::fromUtf8(log.readAll());
}

bool PrivateMariaDb::launch()
{
    const QString data = dir_ + QStringLiteral("/data");
    // A temporary directory of its own: a server that starts removes every
    // temporary table file it finds in its directory, other servers' too.
    const QString tmp = dir_ + QStringLiteral("/tmp");
    QDir().mkpath(tmp);
    // The log size before this start, 0 when there is no log yet, so errorLogSince reads only this
    // start's lines.
    const qint64 logStart = QFileInfo(dir_ + QStringLiteral("/error.log")).size();
    const QByteArray mariadbd = "/usr/sbin/mariadbd";
    const pid_t pid = fork();
    if (pid == 0) {
        // Puts the server in a session of its own, out of the test's process group.
        setsid();
        const QByteArray dataArg = "--datadir=" + QFile::encodeName(data);
        const QByteArray sockArg = "--socket=" + QFile::encodeName(socket_);
        const QByteArray portArg = "--port=" + QByteArray::number(port_);
        const QByteArray pidArg = "--pid-file=" + QFile::encodeName(dir_ + QStringLiteral("/mariadbd.pid"));
        const QByteArray logArg = "--log-error=" + QFile::encodeName(dir_ + QStringLiteral("/error.log"));
        const QByteArray tmpArg = "--tmpdir=" + QFile::encodeName(tmp);
        execl(mariadbd.constData(), "mariadbd", "--no-defaults", dataArg.constData(), sockArg.constData(),
              portArg.constData(), pidArg.constData(), logArg.constData(), tmpArg.constData(),
              "--bind-address=127.0.0.1",
              "--user=root", "--skip-log-bin", "--innodb-buffer-pool-size=32M",
              "--innodb-log-file-size=8M", "--skip-name-resolve", "--innodb-flush-log-at-trx-commit=0",
              "--max-connections=500", static_cast<char *>(nullptr));
        // Reached only when execl fails. _exit leaves the child without running the parent's
        // atexit handlers or flushing its copied buffers.
        _exit(127);
    }
    if (pid < 0)
        fail(QStringLiteral("cannot start mariadbd"));
    pid_ = pid;
    // Up to 300 rounds, each a ping of up to 5 s plus 100 ms of sleep. A server that has exited is
    // reaped here and pid_ is cleared, so stop() has nothing left to signal.
    for (int i = 0; i < 300; ++i) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = 0;
            const QString log = errorLogSince(logStart);
            if (log.contains(QLatin1String("Address already in use")))
                return false;
            fail(QStringLiteral("mariadbd ended: %1").arg(log));
        }
        QProcess ping;
        ping.start(QStringLiteral("mariadb-admin"),
                   QStringList{QStringLiteral("--no-defaults"), QStringLiteral("--protocol=TCP"),
                               QStringLiteral("-h127.0.0.1"), QStringLiteral("-P%1").arg(port_),
                               QStringLiteral("-uroot"), QStringLiteral("--connect-timeout=2"),
                               QStringLiteral("ping")});
        ping.waitForFinished(5000);
        if (ping.exitStatus() == QProcess::NormalExit && ping.exitCode() == 0)
            return true;
        QThread::msleep(100);
    }
    // Stops a server that started but never answered, so a child is not left behind when fail
    // throws.
    stop();
    fail(QStringLiteral("mariadbd did not come up"));
}

void PrivateMariaDb::stop()
{
    // pid_ is 0 or less when no server is running, so stop() can be called twice, and is called
    // again by the destructor.
    if (pid_ <= 0)
        return;
    ::kill(pid_t(pid_), SIGTERM);
    // Allows about 10 s for a clean shutdown. The process is reaped on each path, so no zombie is
    // left.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (waitpid(pid_t(pid_), &status, WNOHANG) == pid_t(pid_)) {
            pid_ = 0;
            return;
        }
        QThread::msleep(50);
    }
    ::kill(pid_t(pid_), SIGKILL);
    int status = 0;
    waitpid(pid_t(pid_), &status, 0);
    pid_ = 0;
}

void PrivateMariaDb::runSql(const QString &sql, const QString &db) const
{
    runClient(port_, db, sql.toUtf8());
}

void PrivateMariaDb::runSqlFile(const QString &path, const QString &db) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    runClient(port_, db, f.readAll());
}

namespace {

// dir is declared before server, so the server is stopped by its destructor before its directory
// is removed.
struct OwnServer {
    QTemporaryDir dir{QDir::tempPath() + QStringLiteral("/velmora-mariadb-XXXXXX")};
    PrivateMariaDb server;
};

OwnServer *g_own = nullptr;

void stopOwnServer()
{
    delete g_own;
    g_own = nullptr;
}

int sharedPort()
{
    // The lambda runs once per process. With VELMORA_TEST_MYSQL_PORT set, that server is used and
    // g_own stays null. Otherwise a private server is started, and atexit stops it when the
    // program ends.
    static int port = [] {
        const QByteArray env = qgetenv("VELMORA_TEST_MYSQL_PORT");
        if (!env.isEmpty())
            return env.toInt();
        g_own = new OwnServer;
        g_own->server.start(g_own->dir.path());
        std::atexit(stopOwnServer);
        return g_own->server.port();
    }();
    return port;
}

} // namespace

int SharedMariaDb::port()
{
    return sharedPort();
}

QString SharedMariaDb::socket()
{
    // Called first so that the own server exists before it is looked at. The environment variable
    // wins. With an outside server given only by its port, the result is empty.
    sharedPort();
    const QByteArray env = qgetenv("VELMORA_TEST_MYSQL_SOCKET");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return g_own ? g_own->server.socket() : QString();
}

void SharedMariaDb::runSql(const QString &sql, const QString &db)
{
    runClient(port(), db, sql.toUtf8());
}

void SharedMariaDb::runSqlFile(const QString &path, const QString &db)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    runClient(port(), db, f.readAll());
}

namespace {
std::atomic<int> g_counter{0};
}

TestDatabase::TestDatabase(bool withDemo)
{
    // Process id plus counter: process 4242's third database is niz_t4242_2. The atomic counter
    // keeps names distinct across threads, and the DROP clears one left by an earlier process with
    // the same id.
    name_ = QStringLiteral("niz_t%1_%2").arg(::getpid()).arg(g_counter++);
    SharedMariaDb::runSql(QStringLiteral("DROP DATABASE IF EXISTS `%1`; CREATE DATABASE `%1` CHARACTER SET utf8mb4;").arg(name_));
    SharedMariaDb::runSqlFile(sourcePath(QStringLiteral("db/niz.sql")), name_);
    if (withDemo)
        SharedMariaDb::runSqlFile(sourcePath(QStringLiteral("db/demo.sql")), name_);
}

TestDatabase::~TestDatabase()
{
    // Closes the Qt connection before the drop. A failing drop is swallowed, since an exception
    // leaving a destructor would end the program.
    const QString conn = QStringLiteral("test_") + name_;
    if (QSqlDatabase::contains(conn)) {
        QSqlDatabase::database(conn, false).close();
        QSqlDatabase::removeDatabase(conn);
    }
    try {
        SharedMariaDb::runSql(QStringLiteral("DROP DATABASE IF EXISTS `%1`;").arg(name_));
    } catch (...) {
    }
}

DbSettings TestDatabase::settings() const
{
    DbSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = SharedMariaDb::port();
    s.database = name_;
    // Root without a password, on the shared server's port.
    s.user = QStringLiteral("root");
    return s;
}

void TestDatabase::exec(const QString &sql) const
{
    SharedMariaDb::runSql(sql, name_);
}

namespace {

QSqlDatabase testConnection(const QString &name, const DbSettings &s)
{
    const QString conn = QStringLiteral("test_") + name;
    // The connection is added once per name and opened on first use, then reused by every later
    // scalar() or rows() call.
    QSqlDatabase db = QSqlDatabase::contains(conn) ? QSqlDatabase::database(conn, false)
                                                   : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), conn);
    if (!db.isOpen()) {
        db.setHostName(s.host);
        db.setPort(s.port);
        db.setDatabaseName(s.database);
        db.setUserName(s.user);
        if (!db.open())
            fail(db.lastError().text());
    }
    return db;
}

} // namespace

QVariant TestDatabase::scalar(const QString &sql) const
{
    QSqlQuery q(testConnection(name_, settings()));
    if (!q.exec(sql))
        fail(q.lastError().text());
    return q.next() ? q.value(0) : QVariant();
}

QStringList TestDatabase::rows(const QString &sql) const
{
    QSqlQuery q(testConnection(name_, settings()));
    if (!q.exec(sql))
        fail(q.lastError().text());
    return joinedRows(q);
}

// Reads from the query's current position to its end. A row (1, NULL, "") becomes "1|NULL|", so
// NULL and an empty string stay apart.
QStringList joinedRows(QSqlQuery &query)
{
    QStringList out;
    while (query.next()) {
        QStringList cols;
        for (int i = 0; i < query.record().count(); ++i)
            cols << (query.value(i).isNull() ? QStringLiteral("NULL") : query.value(i).toString());
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}
