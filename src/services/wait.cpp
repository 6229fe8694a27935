#include "services/wait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

// Notes when the first event of a batch is delivered: the time before it
// was spent waiting, the time after it handling.
class FirstEventClock : public QObject
{
public:
    explicit FirstEventClock(const QElapsedTimer &clock)
        : clock_(clock)
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->installEventFilter(this);
    }
    ~FirstEventClock() override
    {
        if (QCoreApplication *app = QCoreApplication::instance())
            app->removeEventFilter(this);
    }
    void startBatch() { seenAt_ = -1; }
    qint64 seenAt() const { return seenAt_; }

protected:
    bool eventFilter(QObject *, QEvent *) override
    {
        if (seenAt_ < 0)
            seenAt_ = clock_.nsecsElapsed();
        return false;
    }

private:
    const QElapsedTimer &clock_;
    qint64 seenAt_ = -1;
};

enum class Clock { Wall, Own };

// Handles events as they arrive until `done` holds or `budgetNs` of the
// chosen clock have passed; gives the time counted before `done` held, -1
// when the budget ran out. This is a loop of its own over the thread's event
// dispatcher rather than a QEventLoop: QCoreApplication::exit() ends every
// running QEventLoop (and makes new ones return at once), which would cut
// short a wait that a handler is in the middle of; here the wait runs to its
// end and the program ends once the handler has returned. The single-shot
// timer only wakes the dispatcher when the time is up.
qint64 waitFor(const std::function<bool()> &done, qint64 budgetNs, Clock kind)
{
    QElapsedTimer clock;
    clock.start();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    std::unique_ptr<FirstEventClock> firstEvent;
    if (kind == Clock::Own && dispatcher)
        firstEvent = std::make_unique<FirstEventClock>(clock);
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    qint64 counted = 0;
    for (;;) {
        if (done && done())
            return counted;
        const qint64 leftNs = budgetNs - counted;
        if (leftNs <= 0)
            return -1;
        const int leftMs = int((leftNs + 999999) / 1000000);
        const qint64 batchStart = clock.nsecsElapsed();
        if (!dispatcher) {   // no event loop in this thread: nothing to handle
            QThread::msleep(ulong(leftMs));
        } else {
            // The own clock stands still while handlers run, so its end
            // moves with them.
            if (kind == Clock::Own || !wake.isActive())
                wake.start(leftMs);
            if (firstEvent)
                firstEvent->startBatch();
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
        }
        const qint64 batchEnd = clock.nsecsElapsed();
        if (kind == Clock::Wall)
            counted = batchEnd;
        else
            counted += (firstEvent && firstEvent->seenAt() >= 0 ? firstEvent->seenAt() : batchEnd) - batchStart;
    }
}

} // namespace

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void processPendingEvents(int rounds)
{
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    if (!dispatcher)
        return;
    for (int i = 0; i < rounds; ++i)
        if (!dispatcher->processEvents(QEventLoop::AllEvents))
            break;
}

qint64 waitUntil(const std::function<bool()> &done, int ms)
{
    return waitFor(done, qint64(qMax(0, ms)) * 1000000, Clock::Own);
}

bool MySleep(int ms)
{
    const int slices = ms / 2;
    if (slices <= 0)
        return true;
    // The time counts from the call, so the wait ends on time even when the
    // first pass of events takes a while.
    QElapsedTimer clock;
    clock.start();
    processPendingEvents();
    waitFor(nullptr, qint64(2 * slices) * 1000000 - clock.nsecsElapsed(), Clock::Wall);
    return true;
}
