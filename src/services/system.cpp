/*
 * Thin helpers over the kernel's GPIO files and the shell. writeSysFile opens an existing file
 * write-only without O_CREAT, writes once and closes it; the line-17 helpers build their paths
 * under the configured directory.
 */
#include "services/system.h"

#include <QFile>
#include <QProcess>

#include <fcntl.h>
#include <unistd.h>

void writeSysFile(const QString &path, const QByteArray &data)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ssize_t written = ::write(fd, data.constData(), size_t(data.size()));
    (void)written;
    ::close(fd);
}

void gpioExportLine17(const QString &gpioDir)
{
    writeSysFile(gpioDir + QStringLiteral("/export"), "17");
    // Direction is written after export, since the gpio17 directory appears only once the line is
    // exported.
    writeSysFile(gpioDir + QStringLiteral("/gpio17/direction"), "out");
}

void gpioUnexportLine17(const QString &gpioDir)
{
    writeSysFile(gpioDir + QStringLiteral("/unexport"), "17");
}

void runShellCommand(const QString &commandLine)
{
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
}
