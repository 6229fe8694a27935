/*
 * Reads local column values as numbers, text and date-times, with the NULL and bad-value rules
 * given in the header. It also converts date-times to and from a fractional day count starting at
 * 30 December 1899. RowColumns resolves column indices by name and throws DbError when a column is
 * missing.
 */
#include "services/columns.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "services/dbconnection.h"

int readInt(const QVariant &v)
{
    if (v.isNull())
        return 0;
    bool ok = false;
    const int n = v.toInt(&ok);
    if (!ok)
        throw DbError(QStringLiteral("\"%1\" is not a valid integer").arg(v.toString()).toStdString());
    return n;
}

double readDouble(const QVariant &v)
{
    if (v.isNull())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok)
        throw DbError(QStringLiteral("\"%1\" is not a valid number").arg(v.toString()).toStdString());
    return d;
}

QString readText(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return v.toString();
}

int wholeNumber(double value)
{
    // NaN compares false with every bound, so it must be caught before the range checks.
    if (std::isnan(value))
        return 0;
    constexpr double lowest = double(std::numeric_limits<int>::min());
    constexpr double highest = double(std::numeric_limits<int>::max());
    // For example, 3e9 returns INT_MAX and -3e9 returns INT_MIN.
    if (value <= lowest)
        return std::numeric_limits<int>::min();
    if (value >= highest)
        return std::numeric_limits<int>::max();
    // The default rounding mode sends halves to the even neighbour.
    return int(std::nearbyint(value));
}

// For example, NULL gives 0, "2.5" gives 2 and "3.5" gives 4.
int readWhole(const QVariant &value)
{
    return wholeNumber(readDouble(value));
}

RowColumns::RowColumns(const QSqlRecord &record)
    : record_(record)
{
}

int RowColumns::operator[](const QString &name) const
{
    // QSqlRecord::indexOf ignores letter case.
    const int index = record_.indexOf(name);
    if (index < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name).toStdString());
    return index;
}

QDateTime zeroDateTime()
{
    return QDateTime(QDate(1899, 12, 30), QTime(0, 0));
}

QDateTime readDateTime(const QVariant &v)
{
    if (v.isNull())
        return zeroDateTime();
    QDateTime dt = v.toDateTime();
    // When a value converts only to a date, midnight of that date is used.
    if (!dt.isValid()) {
        const QDate d = v.toDate();
        if (!d.isValid())
            throw DbError(QStringLiteral("\"%1\" is not a valid date and time").arg(v.toString()).toStdString());
        dt = QDateTime(d, QTime(0, 0));
    }
    return dt;
}

double dateTimeToDays(const QDateTime &dt)
{
    // For example, 31 December 1899 12:00 gives 1 + 0.5 = 1.5. For dates before day 0 the time
    // fraction is subtracted, so 29 December 1899 06:00 gives -1.25.
    const qint64 days = zeroDateTime().date().daysTo(dt.date());
    const double fraction = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime daysToDateTime(double value)
{
    // A count no date stands for (NaN, an infinity, beyond the years 1 to
    // 9999) is taken to the nearest end of that range; NaN is day 0.
    constexpr double firstDay = -693593.0;                           // 1 January 1
    constexpr double lastDay = 2958465.0 + 86399999.0 / 86400000.0;   // 31 December 9999, 23:59:59.999
    if (std::isnan(value))
        value = 0.0;
    value = std::clamp(value, firstDay, lastDay);
    // trunc rounds toward zero and the fraction is taken as an absolute value. That mirrors
    // dateTimeToDays: -1.25 gives day -1 plus 6 hours, which is 29 December 1899 06:00.
    const double whole = std::trunc(value);
    qint64 ms = qint64(std::llround(std::fabs(value - whole) * 86400000.0));
    QDate date = zeroDateTime().date().addDays(qint64(whole));
    // Rounding a fraction just below 1 can give a whole day of milliseconds. That day is carried
    // into the date, because QTime has no time of 24:00.
    if (ms >= 86400000) {
        ms -= 86400000;
        date = date.addDays(1);
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}
