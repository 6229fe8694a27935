// VKT-7: CRC, the reply reader and the decoders; and a whole poll tick
// against the simulated device beside the protocol's own floor (the waits
// between request and reply and the reads that must time out after each
// write acknowledgement), printed as a ratio to that floor, on a quiet
// machine (/0) and with every core kept busy (/1).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>

#include <cstdio>

#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "devices/vkt7_frames.h"
#include "devices/vkt7_poll.h"
#include "floor.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/log.h"
#include "services/state.h"
#include "support/mariadb.h"
#include "vkt7_sim.h"

using namespace vkt7;

namespace {

QByteArray totalsReply()
{
    QByteArray frame = QByteArray::fromHex("01031E");
    for (int k = 0; k < 5; ++k)
        frame.append(QByteArray::fromHex("4E61BC005555"));
    const uint16_t crc = CRC16(reinterpret_cast<const uint8_t *>(frame.constData()), size_t(frame.size()));
    frame.append(char(crc & 0xFF)).append(char(crc >> 8));
    return frame;
}

void BM_CRC16(benchmark::State &state)
{
    const QByteArray frame = totalsReply();
    const auto *data = reinterpret_cast<const uint8_t *>(frame.constData());
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC16(data, size_t(frame.size()) - 2));
    state.SetBytesProcessed(int64_t(state.iterations()) * (frame.size() - 2));
}
BENCHMARK(BM_CRC16);

void BM_RequestWire(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(requestWire(QLatin1String(elementsTotals)));
}
BENCHMARK(BM_RequestWire);

void BM_CheckCrcText(benchmark::State &state)
{
    const QString text = QString::fromLatin1(totalsReply().toHex().toUpper());
    for (auto _ : state)
        benchmark::DoNotOptimize(check_CRC(text));
}
BENCHMARK(BM_CheckCrcText);

// The totals reply after three stray bytes.
void BM_ReplyReader(benchmark::State &state)
{
    const QByteArray bytes = QByteArray::fromHex("00FF7F") + totalsReply();
    for (auto _ : state) {
        ReplyReader reader(functionRead);
        int i = 0;
        while (reader.wantsByte())
            reader.take(i < bytes.size() ? uint8_t(bytes[i++]) : 0);
        benchmark::DoNotOptimize(reader.accepted());
    }
}
BENCHMARK(BM_ReplyReader);

void BM_Decoders(benchmark::State &state)
{
    const uint8_t value[] = {0x4E, 0x61, 0xBC, 0x00};
    const uint8_t date[] = {0x0F, 0x03, 0x15, 0x0A};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decodeSingle(value));
        benchmark::DoNotOptimize(decodeScaled(value, scaleHundredth));
        benchmark::DoNotOptimize(decodeDeviceDate(date, 59, 0));
    }
}
BENCHMARK(BM_Decoders);

struct NullLog : Log {
    void toLog(const QString &, bool, bool) override {}
};

// The protocol's floor of one value exchange: four writes and the 3FFC read
// with their waits, the 3FFE read's wait, and the reads after each of the
// three write acknowledgements that must time out (count byte 3Fh: 65 reads
// after it, five of them the rest of the acknowledgement).
constexpr double ackTimeouts = 0x3F + 2 - 5;
constexpr double valueExchangeFloorMs =
    4 * waitAfterRequest + waitAfter3FFC + 3 * ackTimeouts * readTimeoutMs;
// A tick: current values, totals, the device clock.
constexpr double tickFloorMs = 2 * valueExchangeFloorMs + waitAfterRequest;

void BM_ValueExchange(benchmark::State &state)
{
    BusyLoad load(BusyLoad::threadsFor(state.range(0)));
    Vkt7Sim sim;
    SerialPort port("SSBKT");
    port.setDevice(QString::fromStdString(sim.slavePath()));
    port.open();
    Vkt7Link link(port);
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        double c1, c2, c3;
        if (!link.Read_BKT7_current(c1, c2, c3))
            state.SkipWithError("current values not read");
        total += double(t.nsecsElapsed()) / 1e6;
    }
    reportAgainstFloor(state, valueExchangeFloorMs, total);
}
BENCHMARK(BM_ValueExchange)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_PollTick(benchmark::State &state)
{
    TestDatabase db(true);
    DbConnection conn("ZConNiz", db.settings());
    Dataset archive(conn, "ZTbkt7_sutki", "bkt7_sutki");
    NullLog log;
    StationState station;
    station.bkt7Enabled = true;
    Vkt7Sim sim;
    SerialPort port("SSBKT");
    port.setDevice(QString::fromStdString(sim.slavePath()));
    port.open();
    Vkt7Link link(port);
    Vkt7Poll::Hooks hooks;
    hooks.switchTimer = [](bool) {};
    hooks.untickSwitch = [] {};
    hooks.connectPort = [] {};
    Vkt7Poll poll(link, conn, archive, log, station, hooks);
    poll.setLastSutkiCheck(QDateTime::currentDateTime());   // the archive is not due
    conn.connectDb();
    BusyLoad load(BusyLoad::threadsFor(state.range(0)));

    double total = 0;
    for (auto _ : state) {
        sim.clearRequests();
        QElapsedTimer t;
        t.start();
        poll.bkt7_currentTimer();
        total += double(t.nsecsElapsed()) / 1e6;
        if (sim.requests().size() != 11)
            state.SkipWithError("the tick did not make its eleven requests");
    }
    reportAgainstFloor(state, tickFloorMs, total);
}
BENCHMARK(BM_PollTick)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv);
}
