// The waits that let the window run: one MySleep(1000), and the database
// step of start-up with its two waits of 1 s against the demo database,
// each printed beside its floor (the time it is asked to wait) as a ratio,
// on a quiet machine (/0) and with every core kept busy (/1). The CPU column
// is what the wait itself costs the window's thread.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include "floor.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "services/log.h"
#include "services/state.h"
#include "services/wait.h"
#include "station/startup.h"
#include "support/mariadb.h"

namespace {

struct NullLog : Log {
    void toLog(const QString &, bool, bool) override {}
};

void BM_MySleep(benchmark::State &state)
{
    BusyLoad load(BusyLoad::threadsFor(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        MySleep(1000);
        total += double(t.nsecsElapsed()) / 1e6;
    }
    reportAgainstFloor(state, 1000, total);
}
BENCHMARK(BM_MySleep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Connect, open the nine datasets and read the object row, with no ports
// and no diagram: what remains above the two waits is the database's work.
void BM_DatabaseStep(benchmark::State &state)
{
    TestDatabase db(true);
    BusyLoad load(BusyLoad::threadsFor(state.range(0)));
    double total = 0;
    for (auto _ : state) {
        DbConnection conn("ZConNiz", db.settings());
        LocalDatasets sets(conn);
        StationState station;
        NullLog log;
        QElapsedTimer t;
        t.start();
        DatabaseStep(conn, sets, station, log, {}).run();
        total += double(t.nsecsElapsed()) / 1e6;
        if (!station.dbReady)
            state.SkipWithError("the database step did not reach its end");
    }
    reportAgainstFloor(state, 2000, total);
}
BENCHMARK(BM_DatabaseStep)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
