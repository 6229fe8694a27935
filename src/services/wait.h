#pragma once

#include <QtGlobal>

#include <functional>

// The one place where a running handler lets the window handle its pending
// events (timer ticks, clicks, repaints, serial receive events). Other
// handlers may run to their end inside these calls.
void processPendingEvents();

// Up to `rounds` passes of processPendingEvents() in a row, ending early at
// the first pass that finds nothing to handle.
void processPendingEvents(int rounds);

// Waits through the event loop until `done` holds (tested at the start and
// after each batch of events), handling events as they arrive, for at most
// `ms` milliseconds of its own waiting: the time that handlers take inside
// the wait is not counted, as if they had run between two waits. Returns
// the waiting time in nanoseconds that passed before `done` held, or -1 when
// the time ran out first. An application exit asked for meanwhile does not
// end the wait.
qint64 waitUntil(const std::function<bool()> &done, int ms);

// Waits `ms` milliseconds, rounded down to an even number, by the clock:
// pending events are handled once, then as they arrive until the time is
// up. A wait below 2 ms returns at once without handling anything. Always
// returns true.
bool MySleep(int ms);
