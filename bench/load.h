#pragma once

// Background load for the benchmarks that compare a wait with its floor:
// one thread per core spinning for as long as the object lives, so that the
// window's thread competes for the processor as on a busy board.
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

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
