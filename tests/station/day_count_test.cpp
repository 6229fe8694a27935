// Day counts (days since 30 December 1899, the time of day as the fraction)
// back to date-times.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "services/columns.h"

TEST(DayCount, CountsBackToDateTimesAndCountsNoDateStandsForToTheNearestDate)
{
    const QDateTime first(QDate(1, 1, 1), QTime(0, 0));
    const QDateTime last(QDate(9999, 12, 31), QTime(23, 59, 59, 999));
    const struct {
        double days;
        QDateTime expected;
    } cases[] = {
        {0.0, QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {44270.45763888889, QDateTime(QDate(2021, 3, 15), QTime(10, 59))},
        {-1.25, QDateTime(QDate(1899, 12, 29), QTime(6, 0))},
        {std::nan(""), QDateTime(QDate(1899, 12, 30), QTime(0, 0))},
        {std::numeric_limits<double>::infinity(), last},
        {1e300, last},
        {-std::numeric_limits<double>::infinity(), first},
        {-1e300, first},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.days);
        EXPECT_EQ(daysToDateTime(c.days), c.expected);
    }
}
