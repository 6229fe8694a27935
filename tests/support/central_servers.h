#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

#include "services/dbconnection.h"
#include "services/settings.h"
#include "support/mariadb.h"
#include "support/net.h"

// Stand-ins for the central server, all on 127.0.0.1, each stopped when its
// object goes.

// A private MariaDB server of this test process as the central database:
// database `general` with the table `settings` (column `obj`), the user
// `server1` with a password of its own. The readings' table test reads the
// column "Tables_in_general (...)", so the database cannot be renamed per
// test: each test process gets its own server.
class CentralDb
{
public:
    CentralDb();
    ~CentralDb();
    CentralDb(const CentralDb &) = delete;
    CentralDb &operator=(const CentralDb &) = delete;

    // The station's [server] settings for it (time-outs 10 s).
    DbSettings settings() const;
    const QString &password() const { return password_; }
    int port() const { return server_.port(); }

    // As root, in `general`.
    void exec(const QString &sql) const;
    QVariant scalar(const QString &sql) const;
    // Every row, columns joined by "|", NULL as "NULL".
    QStringList rows(const QString &sql) const;
    // The column names of a table of `general`, in their order.
    QStringList columns(const QString &table) const;

private:
    QTemporaryDir dir_;
    PrivateMariaDb server_;
    QString password_;
    QString connection_;
};

// A local database (the demo rows, or the bare schema) and the central
// database, each with a station connection to it (closed at first).
struct ExchangeDatabases {
    explicit ExchangeDatabases(bool withDemo = true);
    TestDatabase local;
    CentralDb central;
    DbConnection niz;
    DbConnection serv;
};

// A python script that serves on a port it picks and writes to a file.
class ScriptServer
{
public:
    ScriptServer(const QString &script, const QStringList &args, const QProcessEnvironment &env,
                 const QString &workDir);
    ~ScriptServer();
    int port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// The HTTP stand-in (tests/support/http_server.py) serving root().
class HttpTestServer
{
public:
    HttpTestServer();
    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    int port() const { return server_->port(); }
    // Puts a file to serve under `path` ("/niz/ZELM4.zip").
    void putFile(const QString &path, const QByteArray &body) const;
    // Replaces the header lines of that file's reply by `lines`, as they stand.
    void setHeaders(const QString &path, const QStringList &lines) const;
    // The request lines received so far.
    QStringList requests() const;

private:
    QTemporaryDir dir_;
    std::unique_ptr<ScriptServer> server_;
};

// The FTP stand-in (tests/support/ftp_server.py, pyftpdlib): user "prog"
// with a password of its own, home root() with "niz/" and "images/".
class FtpTestServer
{
public:
    FtpTestServer();
    QString root() const { return dir_.path() + QStringLiteral("/root"); }
    int port() const { return server_->port(); }
    const QString &password() const { return password_; }
    // The commands received so far ("PASS ****" for the password).
    QStringList commands() const;
    // The bytes of a stored file; empty when missing.
    QByteArray file(const QString &path) const;

private:
    QTemporaryDir dir_;
    QString password_;
    std::unique_ptr<ScriptServer> server_;
};

// A port on 127.0.0.1 that accepts connections and never says a word.
// Going away, it resets the connections that wait on it.
class SilentListener
{
public:
    SilentListener();
    ~SilentListener();
    int port() const { return port_; }
    // How many connections wait on it now.
    int waiting() const;

private:
    int fd_ = -1;
    int port_ = 0;
};

// A password made of letters and digits.
QString randomPassword();
