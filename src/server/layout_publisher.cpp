/*
 * Copies the layout of the named rows of the local `main` to the server. publish connects, lists
 * the server table "<object>_m", reads the local rows through collect, and then takes one of two
 * paths. If the table is listed, it updates the rows already there. If it is not, it creates the
 * table, adds the object to `settings` and inserts the rows. runPerRecord sends the progress
 * signals: one progressStarted with the record count, then one progressStep per record. Each
 * server statement records itself in lastStatement_ before it runs, so the catch block in publish
 * can log the last statement that was started.
 */
#include "server/layout_publisher.h"

#include <QSqlQuery>
#include <QVariantList>

#include "server/server_tables.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/log.h"

LayoutPublisher::LayoutPublisher(DbConnection &local, DbConnection &server, Log &log, QObject *parent)
    : QObject(parent)
    , local_(local)
    , server_(server)
    , log_(log)
{
}

void LayoutPublisher::step()
{
    Q_EMIT progressStep();
}

void LayoutPublisher::runStatement(const QString &sql, const QStringList &params)
{
    // Set before exec so that, if exec throws, the catch in publish logs this statement's text.
    lastStatement_ = sql;
    // The parameters are bound as text in list order, so their order must follow the "?" marks in
    // `sql`.
    QVariantList values;
    values.reserve(params.size());
    for (const QString &p : params)
        values << p;
    server_.exec(sql, values);
}

void LayoutPublisher::runPerRecord(const QString &sql, const std::vector<LayoutRecord> &records,
                                   const std::function<QStringList(const LayoutRecord &)> &params)
{
    // The bar is reset to the record count. With no records, the bar starts at 0 and no statement
    // runs.
    Q_EMIT progressStarted(int(records.size()));
    for (const LayoutRecord &r : records) {
        runStatement(sql, params(r));
        step();
    }
}

std::vector<LayoutRecord> LayoutPublisher::collect()
{
    // Only named rows are read, the same filter ReadingsSender::collect uses.
    QSqlQuery rows = local_.exec(QStringLiteral("SELECT * FROM main WHERE name <> '' AND name IS NOT NULL"));
    Q_EMIT progressStarted(rows.size());

    // Each column index is looked up once, before the loop. A missing column throws DbError, which
    // publish catches and logs.
    auto column = [&rows](const char *name) {
        const int index = columnIndex(rows, QLatin1String(name));
        if (index < 0)
            throw DbError(std::string("Column ") + name + " not found");
        return index;
    };
    const int number = column("number"), slot = column("slot"), name = column("name"), top = column("top"),
              left = column("left"), height = column("height"), width = column("width"),
              fontsize = column("fontsize"), type = column("type"), color0 = column("color0"),
              color1 = column("color1"), formula = column("formula");
    // NULL reads as the empty text, and empty text becomes "0". For example, a NULL fontsize is
    // sent as "0".
    auto text = [&rows](int index) {
        const QString t = readText(rows.value(index));
        return t.isEmpty() ? QStringLiteral("0") : t;
    };

    std::vector<LayoutRecord> records;
    while (rows.next()) {
        // The initializer order must follow LayoutRecord's member order: key, top, left, height,
        // width, fontsize, type, color0, color1, formula.
        records.push_back({ParamKey(rows.value(number), rows.value(slot), rows.value(name)), text(top), text(left),
                           text(height), text(width), text(fontsize), text(type), text(color0), text(color1),
                           text(formula)});
        step();
    }
    return records;
}

void LayoutPublisher::publish(const QString &objName)
{
    // After a failed connect the same message comes twice.
    if (!connectServer(server_, log_, QStringLiteral("Ошибка подключения к БД сервера")))
        return;

    // For example, object "boiler" gives table boiler_m. The raw name goes to the listing; the
    // quoted form goes into the SQL text.
    const QString tableName = objName + QStringLiteral("_m");
    const QString table = DbConnection::quoteName(tableName);
    // Cleared so that a failure before any statement logs an empty statement text.
    lastStatement_.clear();
    try {
        ServerTableListing listing(server_, tableName);
        // The statement text is recorded before run(), so it is known if run() throws.
        lastStatement_ = listing.statement();
        listing.run();

        // The local rows are read before any server write, so a local read failure leaves the
        // server table untouched.
        const std::vector<LayoutRecord> records = collect();

        // This is an exact comparison of the first listed name with the table name. An empty
        // listing gives the empty text, which never matches.
        if (listing.firstName() == tableName) {
            // Rows are matched on `name` = key. A key that has no server row changes nothing, and
            // this path inserts no new rows.
            runPerRecord(QStringLiteral("UPDATE %1 SET `top` = ?, `left` = ?, `height` = ?, `width` = ?, "
                                        "`fontsize` = ?, `type` = ?, `color0` = ?, `color1` = ?, `formula` = ? "
                                        "WHERE `name` = ?").arg(table),
                         records, [](const LayoutRecord &r) {
                             // Nine SET values in statement order, then the key for WHERE.
                             return QStringList{r.top, r.left, r.height, r.width, r.fontsize, r.type,
                                                r.color0, r.color1, r.formula, r.key};
                         });
        } else {
            // This branch runs when the table is not listed. Every value column is created as INT
            // except `name` and `formula`.
            runStatement(QStringLiteral("CREATE TABLE %1 (`id` INT(11) NOT NULL AUTO_INCREMENT, "
                                        "`name` VARCHAR(30) NOT NULL, `formula` VARCHAR(120) NOT NULL, "
                                        "`top` INT, `left` INT, `height` INT, `width` INT, `fontsize` INT, "
                                        "`type` INT, `color0` INT, `color1` INT, "
                                        "CONSTRAINT `id_pk` PRIMARY KEY (`id`))").arg(table));

            // This query does not go through runStatement, so it records its own text for the
            // error log.
            const QString lookup = QStringLiteral("SELECT * FROM `settings` WHERE `obj` = ?");
            lastStatement_ = lookup;
            QSqlQuery known = server_.exec(lookup, {objName});
            // The insert runs only when `settings` has no row for the object, so the object gets
            // at most one row there from this path.
            if (!known.next())
                runStatement(QStringLiteral("INSERT INTO `settings` (`obj`) VALUES (?)"), {objName});

            runPerRecord(QStringLiteral("INSERT INTO %1 (`name`, `formula`, `top`, `left`, `height`, `width`, "
                                        "`fontsize`, `type`, `color0`, `color1`) "
                                        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").arg(table),
                         records, [](const LayoutRecord &r) {
                             // The order follows the INSERT column list, with the key stored as
                             // `name`.
                             return QStringList{r.key, r.formula, r.top, r.left, r.height, r.width,
                                                r.fontsize, r.type, r.color0, r.color1};
                         });
        }
    } catch (const std::exception &) {
        // Two log entries: a fixed message, then the text of the last statement that was started.
        log_.toLog(QStringLiteral("Ошибка создания мастер таблицы"), true, true);
        log_.toLog(lastStatement_, true, true);
    }
    // Reached after success and after a caught failure alike. A failed connect has already
    // returned above.
    server_.disconnectDb();
}
