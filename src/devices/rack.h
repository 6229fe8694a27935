#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// The rack's text protocol. A message ends with "}"; slot n's segment lies
// between "<n<" and ">n>"; a "$" asks for the set-points, answered with the
// `ref` list of slot 11 joined by "," and one carriage return.

// Where a block "start + text + end" lies in a text: `pos` and `length` cover
// the whole block, marks included.
struct RackBlock {
    int pos = -1;
    int length = 0;
    QString inner;
};

// The first start mark and the first end mark after it; nullopt when an
// argument is empty, the start mark is missing or no end mark follows it.
std::optional<RackBlock> findRackBlock(const QString &text, const QString &start, const QString &end);

// The text between the first start mark and the first end mark after it;
// empty when findRackBlock finds nothing.
QString Poisk(const QString &text, const QString &start, const QString &end);

// The marks of slot `num` (its number as decimal text): "<num<" and ">num>".
QString rackStartMark(const QString &num);
QString rackEndMark(const QString &num);

// A slot's segment cut into `count` fields of `width` characters each;
// nullopt when the segment is not exactly count x width characters long.
std::optional<QStringList> cutRackFields(const QString &segment, int width, int count);

// A field as a number: blanks around it are ignored, "." is the decimal
// separator whatever the locale; a field that is empty, holds a ",", is not
// a plain decimal number (optional sign, digits, optional fraction and
// exponent) or does not fit a double gives nullopt.
std::optional<double> rackNumber(const QString &field);

// The set-point answer's list: each `ref` as text ("" for an empty one)
// joined by ",", without the carriage return.
QString rackSetpointList(const QList<QVariant> &refs);

// The date-time of the parse trace: day-month-two-digit year with "-", day
// and month without leading zeros, then the time; at exactly midnight the
// time is left out.
QString rackTraceDateTime(const QDateTime &dt);
