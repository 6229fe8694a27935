#pragma once

#include <QString>
#include <QVariant>

#include "services/settings.h"

// A private MariaDB server on 127.0.0.1 that a test may kill and start again
// on the same port and data directory, as a site's server dies and comes
// back. It is started and stopped by the scripts' own helpers
// (scripts/lib.sh), in a directory of its own.
class RestartableMariaDb
{
public:
    // Starts a server with its data in `dir` (a copy of the prepared data
    // directory named by $VELMORA_TEST_MYSQL_TEMPLATE, else a new one).
    // Throws std::runtime_error when it does not come up.
    explicit RestartableMariaDb(const QString &dir);
    ~RestartableMariaDb();
    RestartableMariaDb(const RestartableMariaDb &) = delete;
    RestartableMariaDb &operator=(const RestartableMariaDb &) = delete;

    // Kills the server outright (SIGKILL) and returns once its port
    // refuses connections.
    void kill();
    // Starts it again on the same port and data; returns once it answers.
    void start();

    int port() const { return port_; }
    // The station's connection settings for `database`, as root.
    DbSettings settings(const QString &database) const;

    // Runs SQL as root in `db` (empty: none); throws with the client's text.
    void runSql(const QString &sql, const QString &db = QString()) const;
    void runSqlFile(const QString &path, const QString &db) const;
    // The first column of the first row, as text; empty for no row.
    QString scalar(const QString &sql, const QString &db) const;

private:
    // Runs `commands` in bash with the scripts' helpers loaded, the
    // directory, the port and `arg` as $1, $2 and $3, `input` on standard
    // input; returns its output, throws when it fails.
    QByteArray script(const QString &commands, const QString &arg = QString(),
                      const QByteArray &input = QByteArray()) const;

    QString dir_;
    int port_ = 0;
};
