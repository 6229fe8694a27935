// One readings send with 500 named rows against a private local database and
// a private central server, beside the send period of 300 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <memory>

#include "server/readings_sender.h"
#include "services/dbconnection.h"
#include "services/log.h"
#include "support/central_servers.h"
#include "support/mariadb.h"

namespace {

// Row i has number i%16+1, slot i/16+1 and value i*1.25+0.1; for i=17 that is number 2, slot 2,
// value 21.35.
constexpr int namedRows = 500;
constexpr double sendPeriodSec = 300.0;

// Any log line counts; the benchmark treats a nonzero count as a failed send.
struct CountingLog : Log {
    void toLog(const QString &, bool, bool) override { ++lines; }
    int lines = 0;
};

// The two servers and the sender, set up once for every run of the benchmark.
struct SendRig : ExchangeDatabases {
    CountingLog log;
    ReadingsSender sender{niz, serv, log};

    SendRig()
        : ExchangeDatabases(false)
    {
        QStringList values;
        for (int i = 0; i < namedRows; ++i) {
            values << QStringLiteral("(%1, %2, 'Параметр %1', %3)").arg(i % 16 + 1).arg(i / 16 + 1).arg(i * 1.25 + 0.1);
        }
        local.exec(QStringLiteral("INSERT INTO main (number, slot, name, value) VALUES ") + values.join(',') + ';');
        // This first send happens before timing, so table creation stays out of the measured
        // sends.
        sender.send(QStringLiteral("ZELM4"), false);   // creates the table
    }
};

std::unique_ptr<SendRig> g_rig;

void BM_ReadingsSend500Rows(benchmark::State &state)
{
    // Built once and shared across runs; main resets it before the application object ends.
    if (!g_rig)
        g_rig = std::make_unique<SendRig>();
    ReadingsSender &sender = g_rig->sender;
    CountingLog &log = g_rig->log;

    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sender.send(QStringLiteral("ZELM4"), false);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    if (log.lines != 0)
        state.SkipWithError("a send failed");
    // For example, a 150 ms send is 0.05 % of the 300 s period.
    const double perSend = seconds / double(state.iterations());
    state.counters["send_ms"] = perSend * 1000.0;
    state.counters["period_s"] = sendPeriodSec;
    state.counters["share_of_period_pct"] = perSend / sendPeriodSec * 100.0;
}

} // namespace

BENCHMARK(BM_ReadingsSend500Rows)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig.reset();
    return 0;
}
