/*
 * Builds the local database's datasets over one connection and links them. Three lookup columns of
 * ZTcorzina read ZTdevice_type by its device field, and ZTmain's value_calc hands off to
 * valueCalc. startupOrder lists the datasets opened at start-up; ZTbkt7_sutki is left out.
 */
#include "services/localdatasets.h"

#include "services/dbconnection.h"

LocalDatasets::LocalDatasets(DbConnection &db)
    : ZTdbtype(db, "ZTdbtype", "dbtype", {"number", "description"}, "`number`")
    , ZTperemens(db, "ZTperemens", "peremens")
    , ZTdevice_type(db, "ZTdevice_type", "device_type", {"device", "count", "dlina"}, "`device`")
    , ZTcorzina(db, "ZTcorzina", "corzina", {"num", "dev"}, "`num`")
    , ZTformuls(db, "ZTformuls", "formuls", {"formula"})
    , ZTmain(db, "ZTmain", "main", {}, "`slot`, `number`")
    , ZTmodem(db, "ZTmodem", "modem")
    , ZTobject(db, "ZTobject", "object")
    , ZQAlarm(db, "ZQAlarm", "alarm", {"alarm", "datetime", "type", "color"},
              "alarm.datetime DESC", "DATE(alarm.datetime) > DATE(NOW() - INTERVAL 1 day)")
    , ZTbkt7_sutki(db, "ZTbkt7_sutki", "bkt7_sutki")
{
    ZTcorzina.addLookup("dev_look", "dev", &ZTdevice_type, "device", "device");
    ZTcorzina.addLookup("col_look", "dev", &ZTdevice_type, "device", "count");
    ZTcorzina.addLookup("dlina_look", "dev", &ZTdevice_type, "device", "dlina");
    // The lambda reads valueCalc at each call, so a computation set after construction still takes
    // effect, and an empty one gives an empty value.
    ZTmain.addComputed("value_calc", [this](int row) {
        return valueCalc ? valueCalc(row) : QVariant();
    });
}

QList<Dataset *> LocalDatasets::startupOrder()
{
    return {&ZTdbtype, &ZTperemens, &ZTdevice_type, &ZTcorzina, &ZTformuls,
            &ZTmain, &ZTmodem, &ZTobject, &ZQAlarm};
}
