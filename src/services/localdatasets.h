#pragma once

#include <QList>
#include <QVariant>

#include <functional>

#include "services/dataset.h"

class DbConnection;

// The datasets of the local database, owned by the window.
class LocalDatasets
{
public:
    explicit LocalDatasets(DbConnection &db);

    Dataset ZTdbtype;
    Dataset ZTperemens;
    Dataset ZTdevice_type;
    Dataset ZTcorzina;
    Dataset ZTformuls;
    Dataset ZTmain;
    Dataset ZTmodem;
    Dataset ZTobject;
    Dataset ZQAlarm;
    Dataset ZTbkt7_sutki;   // opened only while an archive row is appended

    // The nine datasets that start-up opens, in the order it opens them.
    QList<Dataset *> startupOrder();

    // The computed column value_calc of ZTmain ("Результат"): the row's
    // formula at its value. Empty until the diagram supplies the computation.
    std::function<QVariant(int row)> valueCalc;
};
