// Helpers shared by the VKT-7 tests.
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "vkt7_sim.h"

// Runs `action` on the window's thread once, as soon as the window handles
// its events after the device took its first request for register `reg`:
// that is, inside the exchange that sent the request.
inline void atFirstRequest(Vkt7Sim &sim, uint16_t reg, std::function<void()> action)
{
    auto fired = std::make_shared<std::atomic<bool>>(false);
    sim.setRequestHook([fired, reg, action = std::move(action)](const Vkt7Sim::Request &request) {
        if (request.reg != reg || fired->exchange(true))
            return;
        QMetaObject::invokeMethod(QCoreApplication::instance(), action, Qt::QueuedConnection);
    });
}
