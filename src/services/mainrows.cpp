#include "services/mainrows.h"

#include <QDateTime>
#include <QSqlQuery>

#include "services/dbconnection.h"

bool add_to_main(DbConnection &db, int id, double value)
{
    // The time of the call, taken before anything else: a slow write still
    // carries the moment the reading came in. DATETIME keeps whole seconds.
    QDateTime now = QDateTime::currentDateTime();
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    try {
        QSqlQuery rows = db.exec(QStringLiteral("SELECT autoinc FROM main WHERE id = %1").arg(id));
        if (rows.size() != 1 || !rows.next())
            return false;
        const QVariant key = rows.value(0);
        db.exec(QStringLiteral("UPDATE main SET value = ?, datetime = ? WHERE autoinc = ?"),
                {value, now, key});
        return true;
    } catch (...) {
        return false;
    }
}
