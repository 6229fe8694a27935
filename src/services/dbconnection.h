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

Q_SIGNALS:
    void aboutToDisconnect();
    void afterConnect();

private:
    QString name_;
};

QString dbErrorText(const QSqlError &error);
