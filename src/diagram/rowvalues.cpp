/*
 * Turns raw column values into colours and whole numbers, and finds columns by name.
 */
#include "diagram/rowvalues.h"

#include <cmath>
#include <limits>

#include "services/columns.h"
#include "services/dbconnection.h"

QColor diagramColor(qint64 value)
{
    // 255 gives pure red, 65280 pure green and 16711680 pure blue.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

int wholeNumber(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double lowest = double(std::numeric_limits<int>::min());
    constexpr double highest = double(std::numeric_limits<int>::max());
    // 3e9 gives the int maximum instead of going through an out-of-range conversion.
    if (value <= lowest)
        return std::numeric_limits<int>::min();
    if (value >= highest)
        return std::numeric_limits<int>::max();
    // The default rounding mode sends halves to the even neighbour.
    return int(std::nearbyint(value));
}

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
    const int index = record_.indexOf(name);
    // indexOf returns -1 for a name the record lacks.
    if (index < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(name).toStdString());
    return index;
}
