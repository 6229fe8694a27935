#include "services/dbconnection.h"

#include <QSqlError>
#include <QStringList>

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
    db.setConnectOptions(options.join(QLatin1Char(';')));
}

DbConnection::~DbConnection()
{
    {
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
    if (!db.open())
        throw DbError(dbErrorText(db.lastError()).toStdString());
    Q_EMIT afterConnect();
}

void DbConnection::disconnectDb()
{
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

QSqlQuery DbConnection::exec(const QString &sql, const QVariantList &params)
{
    QSqlQuery q(database());
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(dbErrorText(q.lastError()).toStdString());
        return q;
    }
    if (!q.prepare(sql))
        throw DbError(dbErrorText(q.lastError()).toStdString());
    for (const QVariant &p : params)
        q.addBindValue(p);
    if (!q.exec())
        throw DbError(dbErrorText(q.lastError()).toStdString());
    return q;
}

QString DbConnection::quoteName(const QString &name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}
