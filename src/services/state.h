#pragma once

#include <QDateTime>
#include <QString>

// Start-up state that later work reads.
struct StationState {
    QString objName;          // name of the first `object` row
    bool bkt7Enabled = false; // a VKT-7 heat calculator is present
    QDateTime bkt7DtStart;    // first day of the VKT-7 archive back-fill
    bool dbReady = false;     // the database step ran to its end
};
