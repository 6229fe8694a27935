/*
 * Defines the application object: it sets the application name and turns any exception that
 * escapes event delivery into a failure report.
 */
#include "services/application.h"

#include <exception>

#include "services/dialogs.h"

StationApplication::StationApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("velmora1"));
}

bool StationApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        // An exception from any event handler is caught here, reported, and the event is treated
        // as unhandled (false).
        return QApplication::notify(receiver, event);
    } catch (const std::exception &e) {
        dialogs::reportFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        dialogs::reportFailure(QStringLiteral("Неизвестная ошибка"));
    }
    return false;
}
