#pragma once

#include <QString>
#include <QVariant>

#include "services/settings.h"

// A private MariaDB server on 127.0.0.1, in a directory of its own, never the
// machine's own server or data directory.
class PrivateMariaDb
{
public:
    PrivateMariaDb() = default;
    ~PrivateMariaDb();
    PrivateMariaDb(const PrivateMariaDb &) = delete;
    PrivateMariaDb &operator=(const PrivateMariaDb &) = delete;

    // Installs a data directory in `dir` (or copies the prepared one named by
    // $VELMORA_TEST_MYSQL_TEMPLATE) and starts the server on a free port.
    // Throws std::runtime_error when it does not come up.
    void start(const QString &dir);
    void stop();
    bool running() const { return pid_ > 0; }

    int port() const { return port_; }
    QString socket() const { return socket_; }

    // Runs SQL text with the command-line client as root, in database `db`
    // (empty: none). Throws std::runtime_error with the client's message.
    void runSql(const QString &sql, const QString &db = QString()) const;
    void runSqlFile(const QString &path, const QString &db) const;

private:
    // Starts the server on port_; false when the port was taken meanwhile.
    bool launch();
    QString errorLogSince(qint64 offset) const;

    qint64 pid_ = 0;
    int port_ = 0;
    QString dir_;
    QString socket_;
};

// The server the tests share: the one the test command started
// ($VELMORA_TEST_MYSQL_PORT and $VELMORA_TEST_MYSQL_SOCKET), else one this
// process starts on first use and stops at exit.
class SharedMariaDb
{
public:
    static int port();
    static QString socket();
    static void runSql(const QString &sql, const QString &db = QString());
    static void runSqlFile(const QString &path, const QString &db);
};

// A fresh database on the shared server for one test: the schema of
// db/niz.sql, optionally the demo rows; dropped when the object goes.
class TestDatabase
{
public:
    explicit TestDatabase(bool withDemo = false);
    ~TestDatabase();
    TestDatabase(const TestDatabase &) = delete;
    TestDatabase &operator=(const TestDatabase &) = delete;

    const QString &name() const { return name_; }
    // Settings of the local connection for this database.
    DbSettings settings() const;

    // Runs SQL text in this database; throws on failure.
    void exec(const QString &sql) const;
    // The first column of the first row, through a connection of its own.
    QVariant scalar(const QString &sql) const;
    // Every row, columns joined by "|", NULL as "NULL".
    QStringList rows(const QString &sql) const;

private:
    QString name_;
};

// The rows of a query that ran, columns joined by "|", NULL as "NULL".
QStringList joinedRows(class QSqlQuery &query);

// Path of a file in the source tree.
QString sourcePath(const QString &relative);
