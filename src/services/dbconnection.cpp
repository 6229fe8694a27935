/*
 * Wraps one named Qt SQL connection over the MySQL driver. The constructor registers it with its
 * options, and every later call looks the handle up again by name instead of keeping a
 * QSqlDatabase. exec runs statements through database(), which connects on demand. A failure whose
 * native code marks a lost link closes the connection through dropIfLost. The outage_ flag pairs
 * each linkLost with the linkRestored that connectDb sends later.
 */
#include "services/dbconnection.h"

#include <QSqlError>
#include <QStringList>

// Prefers the server's own text, then the driver's, then the combined text; e.g. a failure with
// empty database text but some driver text gives the driver text.
QString dbErrorText(const QSqlError &error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.driverText();
    if (text.isEmpty())
        text = error.text();
    return text;
}

DbConnection::DbConnection(const QString &name, const DbSettings &s, QObject *parent)
    : QObject(parent)
    , name_(name)
{
    setObjectName(name);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name_);
    db.setHostName(s.host);
    db.setPort(s.port);
    db.setDatabaseName(s.database);
    db.setUserName(s.user);
    db.setPassword(s.password);
    QStringList options;
    if (!s.socket.isEmpty())
        options << QStringLiteral("UNIX_SOCKET=%1").arg(s.socket);
    if (s.connectTimeoutSec > 0)
        options << QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=%1").arg(s.connectTimeoutSec);
    if (s.readTimeoutSec > 0)
        options << QStringLiteral("MYSQL_OPT_READ_TIMEOUT=%1").arg(s.readTimeoutSec);
    if (s.writeTimeoutSec > 0)
        options << QStringLiteral("MYSQL_OPT_WRITE_TIMEOUT=%1").arg(s.writeTimeoutSec);
    // Options are joined with semicolons; e.g. a socket plus a connect timeout of 10 give
    // "UNIX_SOCKET=...;MYSQL_OPT_CONNECT_TIMEOUT=10", while empty or zero settings add nothing.
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

DbConnection::~DbConnection()
{
    {
        // The inner block releases this handle before removeDatabase, which expects no
        // QSqlDatabase copy of the connection to remain in use.
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void DbConnection::connectDb()
{
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen())
        return;
    // A failed open throws and leaves outage_ set, so linkRestored waits for the first open that
    // succeeds.
    if (!db.open())
        throw DbError(dbErrorText(db.lastError()).toStdString());
    // afterConnect always comes before linkRestored.
    Q_EMIT afterConnect();
    if (outage_) {
        outage_ = false;
        Q_EMIT linkRestored();
    }
}

void DbConnection::disconnectDb()
{
    // The signal goes out even when the connection is already closed.
    Q_EMIT aboutToDisconnect();
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (db.isOpen())
        db.close();
}

bool DbConnection::connected() const
{
    return QSqlDatabase::database(name_, false).isOpen();
}

QSqlDatabase DbConnection::database()
{
    connectDb();
    return QSqlDatabase::database(name_, false);
}

namespace {

bool run(QSqlQuery &q, const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return q.exec(sql);
    if (!q.prepare(sql))
        return false;
    for (const QVariant &p : params)
        q.addBindValue(p);
    return q.exec();
}

} // namespace

QSqlQuery DbConnection::exec(const QString &sql, const QVariantList &params)
{
    // Declared outside the block so the error outlives the query.
    QSqlError error;
    {
        QSqlQuery q(database());
        if (run(q, sql, params))
            return q;
        error = q.lastError();
    }
    // The failed statement is released before its connection may close.
    dropIfLost(error);
    throw DbError(dbErrorText(error).toStdString());
}

bool DbConnection::isLostLink(const QSqlError &error)
{
    // Client: server gone away, connection lost (also its extended form);
    // server: shutdown in progress, connection killed, closed for inactivity.
    static const QStringList codes = {QStringLiteral("2006"), QStringLiteral("2013"), QStringLiteral("2055"),
                                      QStringLiteral("1053"), QStringLiteral("1927"), QStringLiteral("4031")};
    // Matches only the native code, as text; a failure without a native code never counts as a
    // lost link.
    return codes.contains(error.nativeErrorCode());
}

void DbConnection::dropIfLost(const QSqlError &error)
{
    if (!isLostLink(error))
        return;
    QSqlDatabase db = QSqlDatabase::database(name_, false);
    if (!db.isOpen())
        return;
    db.close();
    // outage_ stops a second linkLost until connectDb has ended the outage.
    if (!outage_) {
        outage_ = true;
        Q_EMIT linkLost(dbErrorText(error));
    }
}

QString DbConnection::quoteName(const QString &name)
{
    QString quoted = name;
    // Backticks are doubled before wrapping; e.g. a`b becomes `a``b`.
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}
