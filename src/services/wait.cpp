#include "services/wait.h"

#include <QCoreApplication>
#include <QThread>

void processPendingEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

bool MySleep(int ms)
{
    const int slices = ms / 2;
    for (int i = 0; i < slices; ++i) {
        processPendingEvents();
        QThread::msleep(2);
    }
    return true;
}
