#pragma once

#include <QSqlQuery>
#include <QString>
#include <QVariant>

class DbConnection;
class Log;

// What the central server's tables share: the key of a reading, the value
// text, and the test whether a table of a given name exists.

// The key of a named row of `main` on the server: number, "_", slot, "_",
// name, each read as text (a NULL column gives the empty text).
QString ParamKey(const QVariant &number, const QVariant &slot, const QVariant &name);

// A reading's value as the server gets it: at most 15 significant digits,
// trailing zeros dropped, "." as the decimal separator whatever the locale,
// an exponent for very small or very large magnitudes. NULL stays NULL.
QVariant valueText(const QVariant &value);

// A LIKE pattern that matches exactly `name`: "\", "_" and "%" escaped with
// the default escape character "\".
QString likeExact(const QString &name);

// The server's table listing for one table name. run() sends
// SHOW TABLES LIKE '<name, wildcards escaped>' (the text as an escaped string
// literal); firstName() reads, as text, the column
// "Tables_in_general (<pattern>)" of the first returned row, the empty text
// when none came back. Throws DbError when the statement is refused or the
// column is missing (a database other than `general`).
class ServerTableListing
{
public:
    ServerTableListing(DbConnection &server, const QString &tableName);

    // The statement text (no secrets in it); connects the server first.
    const QString &statement();
    void run();
    QString firstName();
    // run(), then whether the first name equals the table name exactly.
    bool exists();

private:
    DbConnection &server_;
    QString tableName_;
    QString pattern_;
    QString statement_;
    QSqlQuery result_;
};

// The index of the result column named `name` (case-insensitive, the name
// taken as a whole), -1 when there is none.
int columnIndex(const QSqlQuery &query, const QString &name);

// The connect at the start of a server operation: a failed connect logs
// "Ошибка подключения к БД сервера"; a connection still down then logs
// `notConnected` and is closed. True when connected.
bool connectServer(DbConnection &server, Log &log, const QString &notConnected);
