/*
 * Sends one set of readings from the named rows of the local `main` to the server table named
 * after the object. send connects through connectServer and then calls sendReadings. sendReadings
 * collects each key with its value text, checks whether the table exists, and then either inserts
 * one row or creates the table. The key list supplies both the column names for the insert and the
 * columns for the create, so the two line up only while the set of named rows stays the same.
 * showErrors decides whether a failure propagates to the caller or is logged here.
 */
#include "server/readings_sender.h"

#include <QSqlQuery>

#include "server/server_tables.h"
#include "services/dbconnection.h"
#include "services/log.h"

ReadingsSender::ReadingsSender(DbConnection &local, DbConnection &server, Log &log)
    : local_(local)
    , server_(server)
    , log_(log)
{
}

void ReadingsSender::send(const QString &objName, bool showErrors)
{
    // On a failed connect, connectServer has already logged the message and closed the connection.
    if (!connectServer(server_, log_, QStringLiteral("Не подключен к БД сервера")))
        return;

    if (showErrors) {
        // The failure goes to the caller; the connection stays open until
        // the next send or publish closes it.
        sendReadings(objName);
    } else {
        try {
            // A failure is caught and logged, and execution falls through to the disconnect below.
            sendReadings(objName);
        } catch (const std::exception &) {
            log_.toLog(QStringLiteral("Ошибка при попытке отправки показаний на сервер"), true, true);
        }
    }
    // Reached only after success or a caught failure.
    server_.disconnectDb();
}

ReadingsSender::Readings ReadingsSender::collect()
{
    Readings r;
    // The columns are listed explicitly so that indices 0 to 3 below are fixed.
    QSqlQuery rows = local_.exec(
        QStringLiteral("SELECT number, slot, name, value FROM main WHERE name IS NOT NULL AND name <> ''"));
    while (rows.next()) {
        // keys and values are appended together, so entry i of each comes from the same local row.
        r.keys << ParamKey(rows.value(0), rows.value(1), rows.value(2));
        // NULL stays a null QVariant and is bound as SQL NULL. For example, 2.5 becomes "2.5" and
        // 1e20 becomes "1e+20".
        r.values << valueText(rows.value(3));
    }
    return r;
}

void ReadingsSender::sendReadings(const QString &objName)
{
    const Readings r = collect();
    const QString table = DbConnection::quoteName(objName);

    ServerTableListing listing(server_, objName);
    if (listing.exists()) {
        // With no keys, the row would carry only the send time, so this throws DbError instead.
        if (r.keys.isEmpty())
            throw DbError("No named rows in table main to send");
        // For example, keys "1_2_t" and "1_3_p" give the columns `datesend`, `1_2_t`, `1_3_p` and
        // the values NOW(), ?, ?. The values are bound in key order.
        QString columns = QStringLiteral("`datesend`");
        QString marks = QStringLiteral("NOW()");
        for (const QString &key : r.keys) {
            columns += QStringLiteral(", ") + DbConnection::quoteName(key);
            marks += QStringLiteral(", ?");
        }
        server_.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks), r.values);
        return;
    }

    // This create path inserts nothing, so this send's readings are not stored.
    QString create = QStringLiteral("CREATE TABLE %1 (`id` INT(11) NOT NULL AUTO_INCREMENT, "
                                    "`datesend` DATETIME NOT NULL")
                         .arg(table);
    // Each key becomes a nullable DOUBLE column.
    for (const QString &key : r.keys)
        create += QStringLiteral(", %1 DOUBLE NULL").arg(DbConnection::quoteName(key));
    create += QStringLiteral(", CONSTRAINT `id_pk` PRIMARY KEY (`id`))");
    server_.exec(create);
}
