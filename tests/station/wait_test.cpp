// The waits that let other handlers run: MySleep, the rounds of pending
// events, and the wait for a condition.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <functional>

#include "services/wait.h"

namespace {

// An event that posts itself again `left` more times (forever when -1).
void postChain(int *runs, int left)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [runs, left] {
            ++*runs;
            if (left != 0)
                postChain(runs, left < 0 ? -1 : left - 1);
        },
        Qt::QueuedConnection);
}

} // namespace

TEST(Wait, EventsRunAsTheyArriveAndTheWaitStillLastsItsTime)
{
    QElapsedTimer clock;
    clock.start();
    qint64 firedAt = -1;
    int ticks = 0;
    QTimer::singleShot(30, [&] { firedAt = clock.elapsed(); });
    QTimer periodic;
    QObject::connect(&periodic, &QTimer::timeout, [&] { ++ticks; });
    periodic.start(10);
    // A handler that waits itself runs nested to its end.
    qint64 nestedDone = -1;
    QTimer::singleShot(60, [&] {
        MySleep(50);
        nestedDone = clock.elapsed();
    });

    EXPECT_TRUE(MySleep(301));
    const qint64 elapsed = clock.elapsed();
    periodic.stop();
    EXPECT_GE(elapsed, 300);   // an odd wait loses its last millisecond, nothing more
    EXPECT_GE(firedAt, 30);
    EXPECT_LT(firedAt, elapsed);
    EXPECT_GE(nestedDone, 110);
    EXPECT_LE(nestedDone, elapsed);
    // Handled during the wait, not once at its end.
    EXPECT_GE(ticks, 10);
}

TEST(Wait, ApplicationExitDuringAWaitLetsItEndFirst)
{
    // As in the running station: a handler waits inside the main loop and
    // the program is told to end meanwhile (the window closed).
    QElapsedTimer clock;
    qint64 waited = -1;
    bool exitAsked = false;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(50, [&] {
            exitAsked = true;
            QCoreApplication::exit(0);
        });
        clock.start();
        MySleep(300);
        waited = clock.elapsed();
        // Later waits of the same handler wait too.
        MySleep(100);
    });
    QElapsedTimer total;
    total.start();
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(exitAsked);
    EXPECT_GE(waited, 300);
    EXPECT_GE(total.elapsed(), 400);
}

TEST(Wait, RoundsOfPendingEventsEndWhenNothingIsLeft)
{
    // A chain of events that post the next one: every round handles what
    // is pending, and the rounds go on while anything is.
    int runs = 0;
    postChain(&runs, 19);
    processPendingEvents(499);
    EXPECT_EQ(runs, 20);

    // An endless chain ends with the rounds.
    int endless = 0;
    postChain(&endless, -1);
    processPendingEvents(3);
    EXPECT_GE(endless, 3);
    const int afterRounds = endless;
    processPendingEvents(1);
    EXPECT_GT(endless, afterRounds);
    // Stop the chain: drop what it posted.
    QCoreApplication::removePostedEvents(QCoreApplication::instance());
}

TEST(Wait, ConditionWaitCountsOnlyItsOwnWaiting)
{
    // The condition comes true from an event 40 ms in.
    bool flag = false;
    QTimer::singleShot(40, [&] { flag = true; });
    qint64 waited = waitUntil([&] { return flag; }, 1000);
    EXPECT_GE(waited, 39 * 1000000LL);
    EXPECT_LT(waited, 1000 * 1000000LL);

    // True at once: no waiting at all.
    EXPECT_EQ(waitUntil([] { return true; }, 1000), 0);

    // Never true: the time runs out.
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(waitUntil([] { return false; }, 60), -1);
    EXPECT_GE(clock.elapsed(), 60);

    // A handler that blocks for longer than the whole wait does not use it
    // up: it counts as if it had run between two waits.
    flag = false;
    QTimer::singleShot(10, [&] {
        QThread::msleep(300);
        flag = true;
    });
    clock.restart();
    waited = waitUntil([&] { return flag; }, 200);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_GE(waited, 0);
    EXPECT_LT(waited, 200 * 1000000LL);
}
