/*
 * Drives a private MariaDB server through the helpers in scripts/lib.sh. Nearly every operation
 * goes through script(), which runs bash with the helpers sourced, passing the directory, the port
 * and one argument as positional parameters. The constructor copies the template data directory
 * when one is named and none exists yet, then starts the server and records the port the start
 * helper prints. start() passes that port back, so restarts keep it. kill() alone skips the
 * scripts: it signals the pid from the directory's pid file and polls the port.
 */
#include "support/restartable_mariadb.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

#include "support/mariadb.h"

namespace {

// Whether something accepts connections on 127.0.0.1:port.
bool listening(int port)
{
    // If socket() fails it returns -1, which connect rejects, so the port counts as not listening.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(quint16(port));
    const bool up = ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    ::close(fd);
    return up;
}

} // namespace

RestartableMariaDb::RestartableMariaDb(const QString &dir)
    : dir_(dir)
{
    // Here port_ is still 0, so $2 is "0". The copy is skipped when a data directory already
    // exists, so a reused directory keeps its contents.
    script(QStringLiteral("mkdir -p \"$1\"; t=${VELMORA_TEST_MYSQL_TEMPLATE:-}; "
                          "if [ -n \"$t\" ] && [ ! -d \"$1/data\" ]; then cp -a \"$t\" \"$1/data\"; fi"));
    // The first start chooses a free port; the restarts keep it.
    port_ = script(QStringLiteral("start_mariadb \"$1\" >>\"$1/start.log\" 2>&1 && echo \"$mariadb_port\""))
                .trimmed()
                .toInt();
}

RestartableMariaDb::~RestartableMariaDb()
{
    try {
        // Errors are swallowed because an exception leaving a destructor would terminate the test
        // run.
        script(QStringLiteral("stop_mariadb \"$1\""));
    } catch (...) {
    }
}

void RestartableMariaDb::kill()
{
    QFile pidFile(dir_ + QStringLiteral("/mariadbd.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        throw std::runtime_error("no pid file of the private server");
    const pid_t pid = pid_t(pidFile.readAll().trimmed().toInt());
    // A pid of 0 or less is refused, because kill() with 0 or a negative pid would signal a whole
    // process group.
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        throw std::runtime_error("cannot kill the private server");
    // Polls up to 500 times at 20 ms, about 10 s. The check after the loop makes a server that is
    // still up throw.
    for (int i = 0; i < 500 && listening(port_); ++i)
        QThread::msleep(20);
    if (listening(port_))
        throw std::runtime_error("the killed server still listens");
}

void RestartableMariaDb::start()
{
    // The server outlives the shell that starts it; its output goes to a file.
    script(QStringLiteral("start_mariadb \"$1\" \"$2\" >>\"$1/start.log\" 2>&1"));
}

DbSettings RestartableMariaDb::settings(const QString &database) const
{
    DbSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port_;
    s.database = database;
    s.user = QStringLiteral("root");
    return s;
}

void RestartableMariaDb::runSql(const QString &sql, const QString &db) const
{
    script(QStringLiteral("sql \"$2\" \"$3\""), db, sql.toUtf8());
}

void RestartableMariaDb::runSqlFile(const QString &path, const QString &db) const
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    runSql(QString::fromUtf8(f.readAll()), db);
}

QString RestartableMariaDb::scalar(const QString &sql, const QString &db) const
{
    // The client's batch output: a line of column names, then the rows.
    const QList<QByteArray> lines = script(QStringLiteral("sql \"$2\" \"$3\""), db, sql.toUtf8()).split('\n');
    // The first line holds the column names, and the second is the first row, whose text before
    // the first tab is the first column. Output of only a header, or nothing, leaves no second
    // line with text, so the result is empty.
    return lines.size() > 1 ? QString::fromUtf8(lines.at(1).split('\t').value(0)) : QString();
}

QByteArray RestartableMariaDb::script(const QString &commands, const QString &arg, const QByteArray &input) const
{
    QProcess bash;
    // The argument after the script fills $0 with "bash", so the directory, the port and arg
    // become $1, $2 and $3.
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral(". \"%1\" && %2").arg(sourcePath(QStringLiteral("scripts/lib.sh")), commands),
                QStringLiteral("bash"), dir_, QString::number(port_), arg});
    if (!bash.waitForStarted(10000))
        throw std::runtime_error("cannot run bash");
    // Standard input is closed before waiting, so a client that reads its SQL from it sees end of
    // file and can finish.
    bash.write(input);
    bash.closeWriteChannel();
    // A non-zero exit, a crash or the two-minute time-out throws with the commands and the
    // standard error text.
    if (!bash.waitForFinished(120000) || bash.exitStatus() != QProcess::NormalExit || bash.exitCode() != 0)
        throw std::runtime_error(
            QStringLiteral("%1: %2").arg(commands, QString::fromUtf8(bash.readAllStandardError())).toStdString());
    return bash.readAllStandardOutput();
}
