#pragma once

#include <QColor>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

// How the diagram reads the columns of `main` and turns them into what the
// screen shows.

// A colour of the diagram: 24 bits with red in the low byte, green in the
// middle byte and blue in the high byte; higher bits are ignored.
QColor diagramColor(qint64 value);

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
