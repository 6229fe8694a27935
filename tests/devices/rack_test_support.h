// Helpers shared by the device tests of the VSE, rack and console.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <QThread>

#include <functional>
#include <ostream>

#include "pty_device.h"

// Lets the window handle its events until `done` holds or `timeoutMs` pass.
inline bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// Lets the window handle its events for `ms`.
inline void pumpFor(int ms)
{
    pumpUntil([] { return false; }, ms);
}

inline QString ptyPath(const PtyDevice &device)
{
    return QString::fromStdString(device.slavePath());
}

inline QByteArray receivedBytes(const PtyDevice &device)
{
    const auto bytes = device.received();
    return QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
}

// Readable QString values in failure messages.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}
