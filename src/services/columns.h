#pragma once

#include <QDateTime>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// How the program reads a column: an empty (NULL) column reads as 0 as a
// number and as the empty text as text. A value that is no number read as
// one throws DbError.
int readInt(const QVariant &v);
double readDouble(const QVariant &v);
QString readText(const QVariant &v);
QDateTime readDateTime(const QVariant &v);

// A number taken to the nearest whole number, a half to the even one. Values
// beyond the int range are held at its ends first; NaN gives 0.
int wholeNumber(double value);

// A column read as a whole number: NULL is 0, a fraction is rounded as
// wholeNumber does. Throws DbError for a text that is no number.
int readWhole(const QVariant &value);

// The columns of a query's rows, found by name once per pass. Throws DbError
// naming the column when the query has none of that name.
class RowColumns
{
public:
    explicit RowColumns(const QSqlRecord &record);
    int operator[](const QString &name) const;

private:
    QSqlRecord record_;
};

// The zero date-time: 30 December 1899 00:00, the start of the day count.
QDateTime zeroDateTime();

// Date-time as a day count since 30 December 1899, the time of day as the
// fraction, and back. A count outside the years 1 to 9999 gives the nearest
// end of them; NaN gives day 0.
double dateTimeToDays(const QDateTime &dt);
QDateTime daysToDateTime(double days);
