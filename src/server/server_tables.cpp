/*
 * Provides helpers shared by the two server operations. ServerTableListing builds a SHOW TABLES
 * LIKE statement once and caches it, runs it, and reads the first listed name from the result
 * column named after the escaped pattern. exists() runs the listing and then compares that name.
 * connectServer wraps the connect at the start of each operation. ParamKey and valueText turn
 * local column values into the key and the text the server receives.
 */
#include "server/server_tables.h"

#include <QSqlDriver>
#include <QSqlField>
#include <QSqlRecord>

#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/log.h"

QString ParamKey(const QVariant &number, const QVariant &slot, const QVariant &name)
{
    // For example, number 3, slot NULL and name "t1" give "3__t1".
    return readText(number) + QLatin1Char('_') + readText(slot) + QLatin1Char('_') + readText(name);
}

QVariant valueText(const QVariant &value)
{
    // An invalid QVariant is returned so that it binds as SQL NULL.
    if (value.isNull())
        return QVariant();
    bool ok = false;
    const double d = value.toDouble(&ok);
    // A value that does not convert to a number is passed on as its own text.
    if (!ok)
        return value.toString();
    // QString::number never uses the locale's separator.
    return QString::number(d, 'g', 15);
}

// For example, "a_m" becomes "a\_m", so the underscore matches only itself.
QString likeExact(const QString &name)
{
    QString pattern;
    pattern.reserve(name.size() + 4);
    for (const QChar c : name) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('_') || c == QLatin1Char('%'))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    return pattern;
}

int columnIndex(const QSqlQuery &query, const QString &name)
{
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i) {
        // The first column whose name matches, ignoring case, wins.
        if (record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

ServerTableListing::ServerTableListing(DbConnection &server, const QString &tableName)
    : server_(server)
    , tableName_(tableName)
    , pattern_(likeExact(tableName))
{
}

const QString &ServerTableListing::statement()
{
    // The statement is built once. Later calls return the cached text, so run() and the error log
    // see the same statement.
    if (statement_.isEmpty()) {
        // SHOW TABLES takes no statement parameter: the pattern goes in as a
        // string literal escaped by the client library for this connection.
        QSqlDatabase db = server_.database();
        // The pattern is passed as UTF-8 bytes, so the driver formats it as a quoted, escaped
        // literal.
        QSqlField field(QStringLiteral("pattern"), QMetaType(QMetaType::QByteArray));
        field.setValue(pattern_.toUtf8());
        statement_ = QStringLiteral("SHOW TABLES LIKE ") + db.driver()->formatValue(field);
    }
    return statement_;
}

void ServerTableListing::run()
{
    result_ = server_.exec(statement());
}

QString ServerTableListing::firstName()
{
    // The pattern is used with its escapes. For example, table "a_m" gives the column
    // "Tables_in_general (a\_m)".
    const QString column = QStringLiteral("Tables_in_general (") + pattern_ + QLatin1Char(')');
    const int index = columnIndex(result_, column);
    if (index < 0)
        throw DbError(QStringLiteral("Column %1 not found").arg(column).toStdString());
    // first() is false on an empty result, which gives the empty name.
    if (!result_.first())
        return QString();
    return readText(result_.value(index));
}

bool ServerTableListing::exists()
{
    run();
    return firstName() == tableName_;
}

bool connectServer(DbConnection &server, Log &log, const QString &notConnected)
{
    try {
        // A throw from connectDb is only logged; connected() then decides the result.
        server.connectDb();
    } catch (const std::exception &) {
        log.toLog(QStringLiteral("Ошибка подключения к БД сервера"), true, true);
    }
    if (server.connected())
        return true;
    log.toLog(notConnected, true, true);
    server.disconnectDb();
    return false;
}
