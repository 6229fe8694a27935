#pragma once

#include <QApplication>

// The application object. A failure that leaves an event handler untrapped
// ends in the failure box (dialogs::reportFailure) instead of ending the
// program: the station never stops on one.
class StationApplication : public QApplication
{
public:
    StationApplication(int &argc, char **argv);
    bool notify(QObject *receiver, QEvent *event) override;
};
