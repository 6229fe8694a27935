// One 5 s tick of the diagram (value display, then alarm evaluation) over 300
// shown rows with formulas, 30 of them naming a set-point row, against a
// private MariaDB, beside the tick period: once in the steady state where no
// flag changes, once with every row's flags changing.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <chrono>
#include <memory>

#include "diagram/alarms.h"
#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/rowformulas.h"
#include "diagram/value_display.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "support/mariadb.h"

namespace {

// Rows 0 to 29 of the 300 are the set-point rows: each names the `main` row with id 9001 through
// its ref_id and ref_minmax columns.
constexpr int shownRows = 300;
constexpr int setPointRows = 30;
constexpr double tickPeriodSec = 5.0;
// The alarm clock is pinned to the same moment every inserted row carries in `datetime`, so the
// time the alarms read never moves from one tick to the next.
const QDateTime kReadAt(QDate(2024, 5, 6), QTime(10, 0, 0));

// Members are built in declaration order: the database first, then the connection that uses its
// settings, then the dataset and the diagram parts that take the connection; `form` owns `panel`
// and `owner`.
struct TickRig {
    TestDatabase db;
    DbConnection conn{QStringLiteral("ZConNizBench"), db.settings()};
    Dataset peremens{conn, QStringLiteral("ZTperemens"), QStringLiteral("peremens")};
    QWidget form;
    QWidget *panel = new QWidget(&form);
    ComponentOwner *owner = new ComponentOwner(&form);
    RowFormulas formulas;
    DisplayObjects objects{conn, panel, *owner, DisplayHandlers{}};
    ValueDisplay display{conn, *owner, formulas};
    AlarmEvaluation alarms{conn, formulas};

    TickRig()
    {
        form.setObjectName(QStringLiteral("Form1"));
        panel->resize(1400, 800);
        new QLabel(panel);   // the picture
        // The peremens rows are the names the formulas use. With S0=4, S1=20, T0=0 and T1=150, the
        // formula ((X-S0)*(T1-T0)/(S1-S0)) turns X=12 into 8*150/16 = 75. The `main` row at vivod
        // 0 with id 9001 is the set-point row.
        db.exec("INSERT INTO peremens (perem, value, id) VALUES ('S0', 4, 1), ('S1', 20, 2), ('T0', 0, 3), "
                "('T1', 150, 4), ('P0', 0, 5), ('P1', 16, 6);"
                "INSERT INTO main (vivod, slot, id, ref) VALUES (0, 11, 9001, 12);");
        // Only rows 130 to 299 keep the formula chosen by i % 4. Rows 0 to 29 use X with a
        // set-point ref, 30 to 79 are type 1, 80 to 109 are type 3, both with X/12 in 0..1, and
        // 110 to 129 are type 2 in 0..100.
        const char *labelFormulas[] = {"X", "((X-S0)*(T1-T0)/(S1-S0))", "X*1.5-2", "((X-S0)*(P1-P0)/(S1-S0))"};
        QStringList rows;
        for (int i = 0; i < shownRows; ++i) {
            int type = 0;
            QString formula = QString::fromLatin1(labelFormulas[i % 4]);
            QString limits = QStringLiteral("0, 200");
            QString ref = QStringLiteral("NULL, NULL");
            if (i < setPointRows) {
                formula = QStringLiteral("X");
                ref = QStringLiteral("9001, 5");
            } else if (i < 80) {
                type = 1;
                formula = QStringLiteral("X/12");
                limits = QStringLiteral("0, 1");
            } else if (i < 110) {
                type = 3;
                formula = QStringLiteral("X/12");
                limits = QStringLiteral("0, 1");
            } else if (i < 130) {
                type = 2;
                limits = QStringLiteral("0, 100");
            }
            // Each row has vivod 1, slot i/16+1 and value 12, and sits on a grid ten wide. For
            // i=37 that is slot 3, left 10+7*120 = 850 and top 10+3*25 = 85.
            rows << QStringLiteral("(1, %1, %2, 'Параметр %1', '%3', 12, '2024-05-06 10:00:00', %4, %5, %6, %7, 40, 20, 10, 255, 65280)")
                        .arg(i / 16 + 1).arg(type).arg(formula, limits, ref)
                        .arg(10 + (i % 10) * 120).arg(10 + (i / 10) * 25);
        }
        db.exec(QStringLiteral("INSERT INTO main (vivod, slot, type, name, formula, value, datetime, min, max, ref_id, "
                               "ref_minmax, `left`, `top`, width, height, fontsize, color0, color1) VALUES ")
                + rows.join(',') + ';');
        // The rows go in through the test database first, so the dataset, the formulas and the
        // display objects built after the connection all see them.
        conn.connectDb();
        peremens.open();
        formulas.load(peremens);
        objects.createObj_izBase();
        alarms.setClock([] { return kReadAt; });
        // The first tick turns the flags from their inserted state, so neither benchmark counts
        // that settling.
        tick();   // flags settle
    }

    // The alarm evaluation's return is what both benchmarks sum as the tick's writes.
    int tick()
    {
        display.BitBtn5Click(true);
        return alarms.Button18Click();
    }

    // Only the 300 shown rows (vivod 1) change; the set-point row at vivod 0 keeps its value.
    void setValues(double value) { db.scalar(QStringLiteral("UPDATE main SET value = %1 WHERE vivod = 1").arg(value)); }
};

// Built on first use and shared by both benchmarks, so the database is filled only once; main
// resets it while the application object still lives.
std::unique_ptr<TickRig> g_rig;

TickRig &rig()
{
    if (!g_rig)
        g_rig = std::make_unique<TickRig>();
    return *g_rig;
}

void report(benchmark::State &state, double seconds, double writes)
{
    // For example, a 25 ms tick gives 0.5 % of the 5 s period.
    const double perTick = seconds / double(state.iterations());
    state.counters["tick_ms"] = perTick * 1000.0;
    state.counters["period_s"] = tickPeriodSec;
    state.counters["share_of_period_pct"] = perTick / tickPeriodSec * 100.0;
    state.counters["writes_per_tick"] = writes / double(state.iterations());
}

// Setting the values to 12 and ticking once before timing makes the flags agree with those values,
// so a steady tick must write nothing.
void BM_DiagramTickSteady(benchmark::State &state)
{
    TickRig &r = rig();
    r.setValues(12);
    r.tick();
    double seconds = 0;
    double writes = 0;
    for (auto _ : state) {
        // Only the tick is timed here, with its own clock, so the counters leave out the loop's
        // overhead.
        const auto start = std::chrono::steady_clock::now();
        writes += r.tick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (writes != 0)
        state.SkipWithError("flags changed in the steady state");
    report(state, seconds, writes);
}

void BM_DiagramTickAllFlagsChange(benchmark::State &state)
{
    TickRig &r = rig();
    double seconds = 0;
    double writes = 0;
    // The values alternate between 1000 and 12, so every row crosses its limits on each tick. The
    // update sits outside the timed span.
    bool high = false;
    for (auto _ : state) {
        state.PauseTiming();
        high = !high;
        r.setValues(high ? 1000 : 12);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        writes += r.tick();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Each tick must change all 300 rows, so 10 iterations must sum to at least 3000 writes.
    if (writes < double(state.iterations()) * shownRows)
        state.SkipWithError("not every row's flags changed");
    report(state, seconds, writes);
}

} // namespace

BENCHMARK(BM_DiagramTickSteady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DiagramTickAllFlagsChange)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // The offscreen platform is used unless one is already set, so the widgets can be built
    // without a display. QApplication must exist before the rig creates them.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig.reset();
    return 0;
}
