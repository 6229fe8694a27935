/*
 * Creates the six timers as children of the TimerSet, so they go with it. makeTimer names each
 * one, sets its interval, and starts only those created enabled.
 */
#include "services/timers.h"

namespace {

QTimer *makeTimer(QObject *owner, const char *name, int intervalMs, bool enabled)
{
    auto *t = new QTimer(owner);
    t->setObjectName(QLatin1String(name));
    t->setInterval(intervalMs);
    if (enabled)
        t->start();
    return t;
}

} // namespace

TimerSet::TimerSet(QObject *parent)
    : QObject(parent)
    , tUpdMnemo(makeTimer(this, "tUpdMnemo", 5000, true))
    , tAlarm(makeTimer(this, "tAlarm", 10000, false))
    , bkt7_current(makeTimer(this, "bkt7_current", 10000, false))
    , tVSE(makeTimer(this, "tVSE", 15000, false))
    , tSayParams(makeTimer(this, "tSayParams", 300000, false))
    , tReboot(makeTimer(this, "tReboot", 72000000, true))
{
}

void TimerSet::setEnabled(QTimer *timer, bool on)
{
    // Restarting an active timer would reset its countdown; the check keeps its phase.
    if (!on)
        timer->stop();
    else if (!timer->isActive())
        timer->start();
}
