#pragma once

#include <QString>
#include <QTime>

// One log line: optional "[hh:mm:ss]", then "[ERR]: " or "[INF]: ", then the
// message as it stands.
QString formatLogLine(const QString &message, bool isError, bool withTime, const QTime &now);

// Where the station's log lines go. The log view is the one implementation
// in the program; subsystem objects take this interface.
class Log
{
public:
    virtual ~Log() = default;
    virtual void toLog(const QString &message, bool isError, bool withTime) = 0;
};
