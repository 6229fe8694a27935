#pragma once

#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QVariant>

#include <stdexcept>

#include "services/settings.h"

// A failure of the database layer: the connection cannot be made, a statement
// is refused, a column is missing. Carries the database's own text.
class DbError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One named connection over the QMYSQL driver (ZConNiz, ZConServ), UTF-8 on
// both sides. A statement run on a closed connection connects it first.
//
// A statement that finds the server gone (it went away, the link was lost
// or killed) closes the connection, so the next statement connects again;
// such an outage is reported once, and the next connection made ends it.
class DbConnection : public QObject
{
    Q_OBJECT
public:
    DbConnection(const QString &name, const DbSettings &settings, QObject *parent = nullptr);
    ~DbConnection() override;

    const QString &connectionName() const { return name_; }

    // Connects; an open connection stays as it is. Throws DbError.
    void connectDb();
    // Closes every dataset on the connection (signal), then the connection.
    void disconnectDb();
    bool connected() const;

    // The connection, connected first when it is closed. Throws DbError.
    QSqlDatabase database();

    // Prepares `sql` with positional "?" parameters, binds `params` in order
    // and runs it; connects first when closed. Throws DbError with the
    // database's text when the statement is refused.
    QSqlQuery exec(const QString &sql, const QVariantList &params = {});

    // Quotes a name as a MySQL identifier: backticks, a backtick inside doubled.
    static QString quoteName(const QString &name);

    // Whether a failure says that the link to the server is gone.
    static bool isLostLink(const QSqlError &error);

Q_SIGNALS:
    void aboutToDisconnect();
    void afterConnect();
    // The server went away under the open connection, which is closed now;
    // once per outage, with the database's text.
    void linkLost(const QString &text);
    // The first connection made after an outage, after afterConnect.
    void linkRestored();

private:
    // Closes the connection when `error` says its server is gone.
    void dropIfLost(const QSqlError &error);

    QString name_;
    bool outage_ = false;
};

QString dbErrorText(const QSqlError &error);
