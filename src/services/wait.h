#pragma once

// The one place where a running handler lets the window handle its pending
// events (timer ticks, clicks, repaints, serial receive events). Other
// handlers may run to their end inside this call.
void processPendingEvents();

// Waits about `ms` milliseconds in 2 ms slices, handling pending events
// before each slice. A wait below 2 ms returns at once; an odd wait loses its
// last millisecond. Always returns true.
bool MySleep(int ms);
