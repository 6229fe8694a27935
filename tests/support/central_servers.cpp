#include "support/central_servers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <stdexcept>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw std::runtime_error(text.toStdString());
}

// Creates any missing parent directories first. A short write fails just like a failed open, so a
// caller never sees a partly written file pass.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail(QStringLiteral("cannot write %1").arg(path));
}

QStringList readLines(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file gives an empty list, not an error. Blank lines are dropped, so
    // a trailing newline adds no empty entry.
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString scriptPath(const QString &name)
{
    return sourcePath(QStringLiteral("tests/support/") + name);
}

} // namespace

QString randomPassword()
{
    // Leaves out I, O, l, 0 and 1, and has no quote or backslash, so the result can go into the
    // quoted IDENTIFIED BY literal as it is. sizeof minus one skips the terminating NUL.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz23456789";
    QString password;
    for (int i = 0; i < 20; ++i)
        password += QLatin1Char(alphabet[QRandomGenerator::system()->bounded(int(sizeof alphabet - 1))]);
    return password;
}

// ---- CentralDb ----

CentralDb::CentralDb()
    : dir_(QDir::tempPath() + QStringLiteral("/velmora-central-XXXXXX"))
    , password_(randomPassword())
{
    // The database, the user and the table are created as root with no default database, so the
    // script names `general` in every statement.
    server_.start(dir_.path());
    server_.runSql(QStringLiteral(
        "CREATE DATABASE general CHARACTER SET utf8mb4;"
        "CREATE USER 'server1'@'127.0.0.1' IDENTIFIED BY '%1';"
        "GRANT ALL ON general.* TO 'server1'@'127.0.0.1';"
        "CREATE TABLE general.settings (obj VARCHAR(255) NOT NULL, descr VARCHAR(255) NULL);").arg(password_));
    // The port is part of the name, so two CentralDb objects in one process never share a Qt
    // connection.
    connection_ = QStringLiteral("central_root_%1").arg(server_.port());
}

CentralDb::~CentralDb()
{
    if (QSqlDatabase::contains(connection_)) {
        // Closes the connection before removing it from Qt's registry.
        QSqlDatabase::database(connection_, false).close();
        QSqlDatabase::removeDatabase(connection_);
    }
}

DbSettings CentralDb::settings() const
{
    DbSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = server_.port();
    s.database = QStringLiteral("general");
    s.user = QStringLiteral("server1");
    s.password = password_;
    s.connectTimeoutSec = 10;
    s.readTimeoutSec = 10;
    s.writeTimeoutSec = 10;
    return s;
}

void CentralDb::exec(const QString &sql) const
{
    server_.runSql(sql, QStringLiteral("general"));
}

namespace {

QSqlQuery rootQuery(const QString &connection, int port, const QString &sql)
{
    // Reuses the named connection if it exists. Otherwise it adds one with the MySQL driver, and
    // only an unopened one gets host, port and user set. Root logs in without a password.
    QSqlDatabase db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                                         : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), connection);
    if (!db.isOpen()) {
        db.setHostName(QStringLiteral("127.0.0.1"));
        db.setPort(port);
        db.setDatabaseName(QStringLiteral("general"));
        db.setUserName(QStringLiteral("root"));
        if (!db.open())
            fail(db.lastError().text());
    }
    QSqlQuery q(db);
    if (!q.exec(sql))
        fail(q.lastError().text());
    // Returned before the first row: callers step with next().
    return q;
}

} // namespace

QVariant CentralDb::scalar(const QString &sql) const
{
    QSqlQuery q = rootQuery(connection_, server_.port(), sql);
    // No row gives a null QVariant.
    return q.next() ? q.value(0) : QVariant();
}

QStringList CentralDb::rows(const QString &sql) const
{
    QSqlQuery q = rootQuery(connection_, server_.port(), sql);
    return joinedRows(q);
}

QStringList CentralDb::columns(const QString &table) const
{
    // Runs a dummy query only so that the named connection exists and is open before it is used
    // directly below.
    rootQuery(connection_, server_.port(), QStringLiteral("SELECT 1"));
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = 'general' "
                             "AND table_name = ? ORDER BY ordinal_position"));
    // The table name is bound, not pasted into the SQL, so it needs no quoting.
    q.addBindValue(table);
    if (!q.exec())
        fail(q.lastError().text());
    QStringList out;
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// ---- ExchangeDatabases ----

namespace {
// Gives each ExchangeDatabases distinct connection names, "exchange_niz_0" and "exchange_serv_0"
// for the first, then _1. It only grows once every member has been built.
int g_exchangeCount = 0;
}

// niz and serv read local and central, which works because those two members are declared, and so
// built, before them.
ExchangeDatabases::ExchangeDatabases(bool withDemo)
    : local(withDemo)
    , niz(QStringLiteral("exchange_niz_%1").arg(g_exchangeCount), local.settings())
    , serv(QStringLiteral("exchange_serv_%1").arg(g_exchangeCount), central.settings())
{
    ++g_exchangeCount;
}

// ---- ScriptServer ----

ScriptServer::ScriptServer(const QString &script, const QStringList &args, const QProcessEnvironment &env,
                           const QString &workDir)
{
    const QString portFile = workDir + QStringLiteral("/port");
    // Drops a port file left from an earlier run, so the polling below cannot read a stale port.
    QFile::remove(portFile);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    // Debian's python3: the one on PATH may lack Debian's modules.
    process_.start(QStringLiteral("/usr/bin/python3"),
                   QStringList{scriptPath(script), QStringLiteral("--port-file"), portFile} + args);
    if (!process_.waitForStarted(10000))
        fail(QStringLiteral("%1: %2").arg(script, process_.errorString()));
    // Polls every 50 ms, 200 times, about 10 s. A file that is still empty or partly written
    // parses as 0, so the loop keeps waiting. A script that has exited fails at once instead of
    // using up the time.
    for (int i = 0; i < 200; ++i) {
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly)) {
            port_ = f.readAll().trimmed().toInt();
            if (port_ > 0)
                return;
        }
        if (process_.state() == QProcess::NotRunning)
            fail(QStringLiteral("%1 ended before it listened").arg(script));
        QThread::msleep(50);
    }
    fail(QStringLiteral("%1 did not start listening").arg(script));
}

ScriptServer::~ScriptServer()
{
    if (process_.state() != QProcess::NotRunning) {
        // Sends SIGTERM and allows 5 s, then kills the process and waits again.
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

// ---- HttpTestServer ----

HttpTestServer::HttpTestServer()
    : dir_(QDir::tempPath() + QStringLiteral("/velmora-http-XXXXXX"))
{
    QDir().mkpath(root());
    // dir_ is declared before server_, so the script is stopped before its directory is removed.
    server_ = std::make_unique<ScriptServer>(
        QStringLiteral("http_server.py"),
        QStringList{QStringLiteral("--root"), root(), QStringLiteral("--log"), dir_.path() + QStringLiteral("/requests.log")},
        QProcessEnvironment::systemEnvironment(), dir_.path());
}

void HttpTestServer::putFile(const QString &path, const QByteArray &body) const
{
    writeFile(root() + path, body);
}

void HttpTestServer::setHeaders(const QString &path, const QStringList &lines) const
{
    // Each line gets a CRLF, so {"A: 1", "B: 2"} is written as "A: 1\r\nB: 2\r\n".
    writeFile(root() + path + QStringLiteral(".headers"), (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1());
}

QStringList HttpTestServer::requests() const
{
    return readLines(dir_.path() + QStringLiteral("/requests.log"));
}

// ---- FtpTestServer ----

FtpTestServer::FtpTestServer()
    : dir_(QDir::tempPath() + QStringLiteral("/velmora-ftp-XXXXXX"))
    , password_(randomPassword())
{
    QDir().mkpath(root() + QStringLiteral("/niz"));
    QDir().mkpath(root() + QStringLiteral("/images"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password reaches the script through its environment, not through its argument list.
    env.insert(QStringLiteral("VELMORA_FTP_PASSWORD"), password_);
    server_ = std::make_unique<ScriptServer>(
        QStringLiteral("ftp_server.py"),
        QStringList{QStringLiteral("--root"), root(), QStringLiteral("--user"), QStringLiteral("prog"),
                    QStringLiteral("--log"), dir_.path() + QStringLiteral("/commands.log")},
        env, dir_.path());
}

QStringList FtpTestServer::commands() const
{
    return readLines(dir_.path() + QStringLiteral("/commands.log"));
}

QByteArray FtpTestServer::file(const QString &path) const
{
    QFile f(root() + path);
    // A missing or unreadable file reads as empty, just like an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ---- SilentListener ----

SilentListener::SilentListener()
{
    // bindLoopback fills port_. A backlog of 8 lets that many connections queue without ever being
    // accepted.
    fd_ = bindLoopback(&port_);
    if (fd_ < 0 || ::listen(fd_, 8) != 0)
        fail(QStringLiteral("cannot listen on 127.0.0.1"));
}

SilentListener::~SilentListener()
{
    ::close(fd_);
}

int SilentListener::waiting() const
{
    // For a listening socket the kernel reports its accept queue here.
    tcp_info info{};
    socklen_t length = sizeof info;
    if (::getsockopt(fd_, IPPROTO_TCP, TCP_INFO, &info, &length) != 0)
        return -1;
    // Gives -1 when the socket options cannot be read.
    return int(info.tcpi_unacked);
}
