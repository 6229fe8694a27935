// One rack message for a full rack (eight slots), cut into its fields and
// written into `main` of a private MariaDB, beside the rack's sending
// interval.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>

#include "devices/rack.h"
#include "devices/rack_listener.h"
#include "devices/rack_test_support.h"
#include "devices/serialport.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "support/mariadb.h"
#include "widgets/logview.h"

namespace {

// The demo rack sends one message every 3 s.
constexpr double kRackIntervalMs = 3000;

// `channels` is the number of fields per slot. `width` 1 means one '0' or '1' character per
// channel; otherwise each field is a '+' followed by a zero-padded number of six characters.
struct ModuleType {
    const char *name;
    int channels;
    int width;
};
// These are the same values as the device_type rows that RackBench inserts.
const ModuleType k87053{"87053", 16, 1};
const ModuleType k87017rw{"87017rw", 8, 7};

// Eight slots: all sixteen-channel modules, or sixteen- and eight-channel
// modules in turn.
std::vector<ModuleType> rackOf(bool allSixteen)
{
    // Odd slots always take the sixteen-channel module. The mixed rack has slots 1, 3, 5 and 7 at
    // sixteen and 2, 4, 6 and 8 at eight: 96 channels, against 128 for the all-sixteen rack.
    std::vector<ModuleType> rack;
    for (int slot = 1; slot <= 8; ++slot)
        rack.push_back(allSixteen || slot % 2 ? k87053 : k87017rw);
    return rack;
}

// `variant` flips every bit and shifts every number by 0.125, so two successive messages differ.
// For ch 0 and variant 1, 4.125 pads to "04.125" and becomes "+04.125", seven characters.
QString messageFor(const std::vector<ModuleType> &rack, int variant)
{
    QString text;
    for (size_t i = 0; i < rack.size(); ++i) {
        const QString n = QString::number(i + 1);
        QString fields;
        for (int ch = 0; ch < rack[i].channels; ++ch) {
            if (rack[i].width == 1)
                fields += QLatin1Char((ch + variant) % 2 ? '1' : '0');
            else
                fields += QStringLiteral("+%1").arg(4.0 + ch + variant * 0.125, 6, 'f', 3, QLatin1Char('0'));
        }
        text += rackStartMark(n) + fields + rackEndMark(n);
    }
    // Each slot's fields sit between its start and end marks, and the whole message is closed by
    // '}'.
    return text + QLatin1Char('}');
}

// A private database with the rack slots and their rows, and a listener on it.
struct RackBench {
    // `db` is declared first, so it exists before `conn` reads its settings. The body inserts one
    // NULL-valued `main` row per channel, which is what makes the written count meaningful.
    explicit RackBench(const std::vector<ModuleType> &rack)
        : conn("ZConNiz", db.settings())
        , sets(conn)
        , port("SSCorzina")
    {
        QString sql = QStringLiteral("INSERT INTO device_type (device, `count`, dlina) VALUES ('87053', 16, 1), ('87017rw', 8, 7);");
        for (size_t i = 0; i < rack.size(); ++i) {
            sql += QStringLiteral("INSERT INTO corzina (num, dev) VALUES (%1, '%2');").arg(i + 1).arg(rack[i].name);
            for (int k = 1; k <= rack[i].channels; ++k)
                sql += QStringLiteral("INSERT INTO main (slot, number) VALUES (%1, %2);").arg(i + 1).arg(k);
        }
        db.exec(sql);
        // The datasets are opened after the inserts so they see the rack. The listener is built
        // after them because it is handed the opened corzina dataset.
        sets.ZTdevice_type.open();
        sets.ZTcorzina.open();
        listener = std::make_unique<RackListener>(port, conn, sets.ZTcorzina, log);
        ui.attach(*listener);
    }
    TestDatabase db;
    DbConnection conn;
    LocalDatasets sets;
    LogView log;
    RackMonitorWidgets ui;   // every switch off
    SerialPort port;
    std::unique_ptr<RackListener> listener;
};

// Argument 1 gives the all-sixteen rack and 0 the mixed one. The two messages alternate, so each
// call writes values different from the last.
void BM_RackMessageIntoMain(benchmark::State &state)
{
    const auto rack = rackOf(state.range(0) != 0);
    RackBench bench(rack);
    const QString messages[2] = {messageFor(rack, 0), messageFor(rack, 1)};
    int channels = 0;
    for (const auto &m : rack)
        channels += m.channels;
    int i = 0;
    for (auto _ : state)
        bench.listener->Zapis(messages[i++ % 2]);
    // Every channel's row must end with a value: 128 for the full rack, 96 for the mixed one.
    const int written = bench.db.scalar("SELECT COUNT(*) FROM main WHERE value IS NOT NULL").toInt();
    if (written != channels)
        state.SkipWithError("not every channel was written");
    state.counters["channels"] = channels;
    state.SetLabel(state.range(0) ? "8 x 16 channels" : "4 x 16 + 4 x 8 channels");
}
// Real time is reported so the figure is wall-clock time per message, the quantity compared with
// the 3 s interval.
BENCHMARK(BM_RackMessageIntoMain)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// The text side alone: the segments found, cut and converted.
void BM_RackMessageTextOnly(benchmark::State &state)
{
    const auto rack = rackOf(true);
    const QString message = messageFor(rack, 0);
    // This covers the same find, cut and convert steps for each slot, with no database. The sum
    // and DoNotOptimize keep that work from being dropped.
    for (auto _ : state) {
        double sum = 0;
        for (size_t i = 0; i < rack.size(); ++i) {
            const QString n = QString::number(i + 1);
            const auto fields = cutRackFields(Poisk(message, rackStartMark(n), rackEndMark(n)), rack[i].width,
                                              rack[i].channels);
            for (const QString &f : *fields)
                sum += *rackNumber(f);
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RackMessageTextOnly)->Unit(benchmark::kMicrosecond);

// Prints the message time beside the rack's interval after the usual table.
class IntervalReporter : public benchmark::ConsoleReporter
{
public:
    // Colour is used only when stdout is a terminal.
    IntervalReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular)
    {
    }
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            // rfind at position 0 is a prefix test, so both "/1" and "/0" runs match. Errored runs
            // and aggregates are skipped.
            if (run.benchmark_name().rfind("BM_RackMessageIntoMain", 0) != 0 || run.error_occurred
                || run.run_type != Run::RT_Iteration)
                continue;
            // For example, 30 ms per message is 1.00 % of the 3000 ms interval.
            const double ms = run.GetAdjustedRealTime();   // the unit is milliseconds
            char line[200];
            std::snprintf(line, sizeof line, "%s: %.1f ms per message; the rack sends one every %.0f ms (%.2f %% of it)",
                          run.report_label.c_str(), ms, kRackIntervalMs, 100 * ms / kRackIntervalMs);
            lines_.push_back(line);
        }
    }
    // The collected lines are printed once, after the whole table.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const std::string &line : lines_)
            std::printf("%s\n", line.c_str());
    }

private:
    std::vector<std::string> lines_;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    IntervalReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
