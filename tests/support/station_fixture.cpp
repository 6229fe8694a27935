/*
 * Builds the settings and files a Form1 window needs under test, all kept inside a temporary
 * directory. These are the GPIO tree, a reboot command that only appends to a log there, a monitor
 * command that just sleeps, and no start-up wait. StationUnderTest's members are built in
 * declaration order: the database, then the directory, then the window in the constructor body.
 * The diagram timer is stopped right after the window is made.
 */
#include "support/station_fixture.h"

#include <QDir>
#include <QFile>
#include <QTabWidget>

#include "services/timers.h"
#include "station/form1.h"

Settings testSettings(const TestDatabase &db, const QTemporaryDir &dir)
{
    return testSettings(db.settings(), dir);
}

Settings testSettings(const DbSettings &local, const QTemporaryDir &dir)
{
    Settings s;
    s.local = local;
    s.gpioDir = dir.path() + QStringLiteral("/gpio");
    s.mysqlDataDir = dir.path() + QStringLiteral("/mysql-niz");
    // Each reboot appends a line to reboot.log in the temporary directory, so a test can read back
    // how many were asked for.
    s.rebootCommand = QStringLiteral("echo reboot >> '%1/reboot.log'").arg(dir.path());
    s.monitorCommand = QStringLiteral("sleep 3600");
    s.startupWaitMs = 0;
    makeGpioFiles(s.gpioDir);
    return s;
}

void makeGpioFiles(const QString &gpioDir)
{
    QDir().mkpath(gpioDir + QStringLiteral("/gpio17"));
    for (const QString &name : {QStringLiteral("export"), QStringLiteral("unexport"), QStringLiteral("gpio17/direction")}) {
        QFile f(gpioDir + QLatin1Char('/') + name);
        // Opening for writing with Truncate creates each file empty, or empties one left by an
        // earlier call.
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    }
}

QString readTextFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void openTablePages(Form1 &form)
{
    form.pnlAdmin->show();
    form.PageControl1->setCurrentIndex(0);   // "Настройки"
    auto *settings = form.findChild<QTabWidget *>(QStringLiteral("PageControl2"));
    auto *tables = form.findChild<QTabWidget *>(QStringLiteral("PageControl3"));
    // Each page of PageControl3 is made current once, ending at index 0. Switching PageControl2 to
    // 1 and back shows that page once and leaves the first one selected.
    for (int i = tables->count() - 1; i >= 0; --i)
        tables->setCurrentIndex(i);
    settings->setCurrentIndex(1);
    settings->setCurrentIndex(0);
}

StationUnderTest::StationUnderTest(bool withDemo)
    : db(withDemo)
{
    form = std::make_unique<Form1>(testSettings(db, dir));
    // The 5 s diagram tick writes alarm flags into `main` whenever a test
    // happens to wait that long; tests that want it call its handler or
    // start the timer themselves.
    form->timers->tUpdMnemo->stop();
}

StationUnderTest::~StationUnderTest()
{
    form.reset();
}
