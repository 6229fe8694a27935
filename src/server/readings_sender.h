#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

class DbConnection;
class Log;

// The readings sender: copies the value of every named row of the local
// `main` (a row whose `name` is neither NULL nor empty) into one new row of
// the server table named after the object, in the central database
// `general`. The first send for an object creates that table, with one
// DOUBLE column per named row (named by its ParamKey), and inserts nothing;
// every later send inserts one row.
class ReadingsSender
{
public:
    ReadingsSender(DbConnection &local, DbConnection &server, Log &log);

    // One send. With `showErrors` off, a failure after the connect is logged
    // ("Ошибка при попытке отправки показаний на сервер") and the server
    // connection closed; with it on, the failure leaves this call (DbError)
    // and the connection stays open. A failed connect is only logged.
    void send(const QString &objName, bool showErrors);

    // The named rows of `main` in the order the local server returns them:
    // their keys and value texts (NULL for a NULL value), entry by entry.
    struct Readings {
        QStringList keys;
        QVariantList values;
    };
    Readings collect();

private:
    void sendReadings(const QString &objName);

    DbConnection &local_;
    DbConnection &server_;
    Log &log_;
};
