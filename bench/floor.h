#pragma once

// For the benchmarks that compare a wait with its floor (the time it is
// asked to take): a background load, the ratio counters and a main().
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// One thread per core spinning for as long as the object lives, so that the
// window's thread competes for the processor as on a busy board.
class BusyLoad
{
public:
    explicit BusyLoad(unsigned threads)
    {
        for (unsigned i = 0; i < threads; ++i)
            threads_.emplace_back([this] {
                volatile unsigned long n = 0;
                while (!stop_.load(std::memory_order_relaxed))
                    n = n + 1;
            });
    }
    ~BusyLoad()
    {
        stop_ = true;
        for (std::thread &t : threads_)
            t.join();
    }
    BusyLoad(const BusyLoad &) = delete;
    BusyLoad &operator=(const BusyLoad &) = delete;

    // The benchmarks' argument: 0 for a quiet run, 1 for one busy thread per core.
    static unsigned threadsFor(long arg) { return arg ? std::max(1u, std::thread::hardware_concurrency()) : 0; }

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// The mean time of a run beside the floor, and their ratio.
inline void reportAgainstFloor(benchmark::State &state, double floorMs, double totalMs)
{
    const double perRun = totalMs / double(state.iterations());
    state.counters["floor_ms"] = floorMs;
    state.counters["run_ms"] = perRun;
    state.counters["x_floor"] = perRun / floorMs;
}

// The waits need an application object for their event loop.
inline int runBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
