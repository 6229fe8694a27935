#pragma once

#include <functional>

#include "services/state.h"

class DbConnection;
class LocalDatasets;
class Log;

// The database step of start-up ("Подключение"): connect, open the datasets
// in their fixed order, read the `object` row, build the diagram, connect
// the ports named in `modem`, switch the readings sender on.
class DatabaseStep
{
public:
    struct Hooks {
        std::function<void()> createDiagram;    // the diagram build from `main`
        std::function<void()> connectCorzina;   // row "corzina"
        std::function<void()> connectBkt;       // row "bkt", only with the VKT-7 on
        std::function<void()> connectVse;       // row "qvor"
        std::function<void()> tickSendTimer;    // the readings sender's switch
    };

    DatabaseStep(DbConnection &db, LocalDatasets &sets, StationState &state, Log &log, Hooks hooks);

    // Throws when the connection, a dataset or the walk of `modem` fails;
    // `dbReady` then stays false.
    void run();

private:
    DbConnection &db_;
    LocalDatasets &sets_;
    StationState &state_;
    Log &log_;
    Hooks hooks_;
};
