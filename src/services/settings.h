#pragma once

#include <QString>
#include <QStringList>

// Connection settings of one MySQL/MariaDB database.
struct DbSettings {
    QString host;          // empty: the server on this machine
    int port = 3306;
    QString database;
    QString user;
    QString password;
    QString socket;        // optional unix socket path
    int connectTimeoutSec = 0;  // 0: the client library's default
    int readTimeoutSec = 0;
    int writeTimeoutSec = 0;
};

// Lines the log view keeps unless the settings say otherwise: about 7 MB
// at most, days of a device failing every few seconds.
inline constexpr int kDefaultLogLines = 5000;

// Settings of the installation, read from one INI file.
struct Settings {
    DbSettings local{QString(), 3306, "niz", "root", QString(), QString(), 0, 0, 0};
    DbSettings server{QString(), 5806, "general", "server1", QString(), QString(), 10, 10, 10};

    QString centralAddress;       // central server: HTTP and FTP host
    int httpPort = 80;
    int ftpPort = 5802;
    QString ftpUser = "prog";
    QString ftpPassword;
    int ftpConnectTimeoutSec = 10;

    QString gpioDir = "/sys/class/gpio";
    QString mysqlDataDir = "/var/lib/mysql/niz";
    QString rebootCommand = "sudo reboot";
    QString monitorCommand = "top -bcisSH";
    int startupWaitMs = 20000;
    int logMaxLines = kDefaultLogLines;   // the log view drops its oldest lines beyond this
};

// Path of the settings file: $VELMORA_CONFIG, else /etc/velmora1/station.ini.
QString settingsPath();

// Reads the file at `path`. A missing file gives the defaults silently; a
// file that cannot be parsed gives the defaults and a warning; a file that
// others than its owner may read gives a warning too. Warnings are texts
// for the log.
Settings loadSettings(const QString &path, QStringList *warnings);
