/*
 * Formats one log line; e.g. an error stamped 09:05:03 gives "[09:05:03][ERR]: " followed by the
 * message.
 */
#include "services/log.h"

QString formatLogLine(const QString &message, bool isError, bool withTime, const QTime &now)
{
    QString line;
    if (withTime)
        line = QLatin1Char('[') + now.toString(QStringLiteral("HH:mm:ss")) + QLatin1Char(']');
    line += isError ? QStringLiteral("[ERR]: ") : QStringLiteral("[INF]: ");
    line += message;
    return line;
}
