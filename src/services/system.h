#pragma once

#include <QByteArray>
#include <QString>

// Writes `data` once into an existing file (opened for writing only, never
// created). The outcome is not examined: a missing file or a refused write
// passes unnoticed.
void writeSysFile(const QString &path, const QByteArray &data);

// GPIO line 17: export it and make it an output; unexport it.
void gpioExportLine17(const QString &gpioDir);
void gpioUnexportLine17(const QString &gpioDir);

// Runs a command line through "/bin/sh" "-c" and waits for it; the exit
// status is not examined.
void runShellCommand(const QString &commandLine);
