/*
 * Runs the database part of start-up in one call: connect, pause a second, open each dataset in
 * its start-up order, pause again, then read the `object` row and walk the `modem` rows, calling
 * the hooks the owner supplied. The shared StationState carries the results. `dbReady` is cleared
 * first and set only at the very end, while `objName` and the bkt7 fields are filled on the way.
 */
#include "station/startup.h"

#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "services/log.h"
#include "services/wait.h"

DatabaseStep::DatabaseStep(DbConnection &db, LocalDatasets &sets, StationState &state, Log &log, Hooks hooks)
    : db_(db)
    , sets_(sets)
    , state_(state)
    , log_(log)
    , hooks_(std::move(hooks))
{
}

namespace {

void call(const std::function<void()> &hook)
{
    // Hooks may be left empty, and an empty std::function is skipped instead of being called,
    // which would throw bad_function_call.
    if (hook)
        hook();
}

} // namespace

void DatabaseStep::run()
{
    state_.dbReady = false;

    db_.connectDb();
    MySleep(1000);

    for (Dataset *set : sets_.startupOrder())
        set->open();
    MySleep(1000);

    Dataset &object = sets_.ZTobject;
    try {
        // With no object row the name becomes empty. A read failure only logs, so `objName` keeps
        // whatever it held before.
        state_.objName = object.rowCount() > 0 ? readText(object.field(0, "name")) : QString();
    } catch (const std::exception &) {
        log_.toLog(QStringLiteral("Ошибка таблицы \"Объект\""), true, true);
    }

    try {
        // Any exception from the diagram build is swallowed, so the ports below are still
        // connected.
        call(hooks_.createDiagram);
    } catch (...) {
    }

    try {
        const QVariant enable = object.rowCount() > 0 ? object.field(0, "bkt7_enable") : QVariant();
        // Read before the modem walk, because the "bkt" row connects only when this sets
        // `bkt7Enabled`.
        if (readInt(enable) == 1) {
            state_.bkt7Enabled = true;
            state_.bkt7DtStart = readDateTime(object.field(0, "bkt7_dt_start"));
        } else {
            state_.bkt7Enabled = false;
        }
    } catch (...) {
    }

    Dataset &modem = sets_.ZTmodem;
    for (int row = 0; row < modem.rowCount(); ++row) {
        const QString name = readText(modem.field(row, "name"));
        if (name == QLatin1String("corzina"))
            call(hooks_.connectCorzina);
        else if (name == QLatin1String("bkt") && state_.bkt7Enabled)
            call(hooks_.connectBkt);
        else if (name == QLatin1String("qvor"))
            call(hooks_.connectVse);
    }

    call(hooks_.tickSendTimer);
    // Reached only when nothing outside the guarded blocks threw.
    state_.dbReady = true;
}
