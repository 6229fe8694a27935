#pragma once

#include <QString>
#include <QStringList>

#include <ostream>

#include "station/log.h"

// Texts in test messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// A log that keeps what it is given: "E" or "I", "T" when time-stamped, and
// the message ("ET Ошибка ...").
class RecordingLog : public Log
{
public:
    void toLog(const QString &message, bool isError, bool withTime) override
    {
        lines << QStringLiteral("%1%2 %3").arg(isError ? "E" : "I", withTime ? "T" : "", message);
    }
    QStringList lines;
};
