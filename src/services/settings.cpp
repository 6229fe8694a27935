/*
 * Reads the station's INI file into a Settings value that starts from the defaults in its
 * declaration, so any key or group missing from the file keeps its default. Each database group
 * goes through readDb. Text values go through text(), which undoes the list splitting that
 * QSettings applies to values with commas. Problems come back as warning texts rather than
 * failures.
 */
#include "services/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <sys/stat.h>

QString settingsPath()
{
    // A non-empty environment variable overrides the fixed path; an empty one counts as unset.
    const QByteArray env = qgetenv("VELMORA_CONFIG");
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    return QStringLiteral("/etc/velmora1/station.ini");
}

namespace {

// An unquoted value with commas comes back as a list: join it again, so that
// a password or a command keeps its commas.
QString text(QSettings &ini, const char *key, const QString &fallback)
{
    const QVariant v = ini.value(key, fallback);
    // E.g. password=a,b comes back as the list "a", "b" and is joined again to "a,b".
    if (v.metaType().id() == QMetaType::QStringList)
        return v.toStringList().join(',');
    return v.toString();
}

void readDb(QSettings &ini, const QString &group, DbSettings &db)
{
    ini.beginGroup(group);
    db.host = text(ini, "host", db.host);
    // Numbers go through toInt, so a value that is no number becomes 0, which for the timeouts
    // means no option is set.
    db.port = ini.value("port", db.port).toInt();
    db.database = text(ini, "database", db.database);
    db.user = text(ini, "user", db.user);
    db.password = text(ini, "password", db.password);
    db.socket = text(ini, "socket", db.socket);
    db.connectTimeoutSec = ini.value("connect_timeout", db.connectTimeoutSec).toInt();
    db.readTimeoutSec = ini.value("read_timeout", db.readTimeoutSec).toInt();
    db.writeTimeoutSec = ini.value("write_timeout", db.writeTimeoutSec).toInt();
    ini.endGroup();
}

} // namespace

Settings loadSettings(const QString &path, QStringList *warnings)
{
    Settings s;
    if (!QFileInfo::exists(path))
        return s;

    struct stat st {};
    // The check runs only when stat succeeds; any read bit for group or others warns, e.g. mode
    // 0644 does and 0600 does not.
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & (S_IRGRP | S_IROTH)))
        warnings->append(QStringLiteral("Файл настроек %1 доступен для чтения другим пользователям").arg(path));

    QSettings ini(path, QSettings::IniFormat);
    // A parse error returns the defaults for everything, not only for the unreadable part.
    if (ini.status() != QSettings::NoError) {
        warnings->append(QStringLiteral("Файл настроек %1 не прочитан, действуют значения по умолчанию").arg(path));
        return s;
    }

    readDb(ini, "local", s.local);
    readDb(ini, "server", s.server);

    ini.beginGroup("central");
    s.centralAddress = text(ini, "address", s.centralAddress);
    s.httpPort = ini.value("http_port", s.httpPort).toInt();
    s.ftpPort = ini.value("ftp_port", s.ftpPort).toInt();
    s.ftpUser = text(ini, "ftp_user", s.ftpUser);
    s.ftpPassword = text(ini, "ftp_password", s.ftpPassword);
    s.ftpConnectTimeoutSec = ini.value("ftp_connect_timeout", s.ftpConnectTimeoutSec).toInt();
    ini.endGroup();

    ini.beginGroup("paths");
    s.gpioDir = text(ini, "gpio", s.gpioDir);
    s.mysqlDataDir = text(ini, "mysql_data", s.mysqlDataDir);
    ini.endGroup();

    ini.beginGroup("commands");
    s.rebootCommand = text(ini, "reboot", s.rebootCommand);
    s.monitorCommand = text(ini, "monitor", s.monitorCommand);
    ini.endGroup();

    ini.beginGroup("startup");
    s.startupWaitMs = ini.value("wait_ms", s.startupWaitMs).toInt();
    ini.endGroup();

    // The log is always bounded: a value that is no positive number keeps
    // the default.
    ini.beginGroup("log");
    bool ok = false;
    // An absent key gives an invalid QVariant, so ok is false there as for text that is no number.
    const int lines = ini.value("max_lines").toInt(&ok);
    if (ok && lines > 0)
        s.logMaxLines = lines;
    ini.endGroup();
    return s;
}
