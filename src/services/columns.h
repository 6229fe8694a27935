#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

// How the program reads a column: an empty (NULL) column reads as 0 as a
// number and as the empty text as text. A value that is no number read as
// one throws DbError.
int readInt(const QVariant &v);
double readDouble(const QVariant &v);
QString readText(const QVariant &v);
QDateTime readDateTime(const QVariant &v);

// The zero date-time: 30 December 1899 00:00, the start of the day count.
QDateTime zeroDateTime();

// Date-time as a day count since 30 December 1899, the time of day as the
// fraction, and back. A count outside the years 1 to 9999 gives the nearest
// end of them; NaN gives day 0.
double dateTimeToDays(const QDateTime &dt);
QDateTime daysToDateTime(double days);
