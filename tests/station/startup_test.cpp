// Start-up: the database step, its order, its failures, and the window's
// own set-up and shut-down.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QTimer>

#include <csignal>

#include "services/dbconnection.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "services/system.h"
#include "services/timers.h"
#include "station/form1.h"
#include "station/startup.h"
#include "support/mariadb.h"
#include "support/net.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

namespace {

// Runs the database step against a test database and records what it did.
struct StepRun {
    // Opens nothing itself. It wires recorders so that each dataset's opened signal, the
    // ZTperemens after-open callback and every hook append a name to events, which records the
    // order in which the step does things.
    explicit StepRun(TestDatabase &db)
        : conn(QStringLiteral("ZConNiz"), db.settings())
        , sets(conn)
    {
        // Connections are made in startupOrder, but events records the order in which the datasets
        // actually open.
        for (Dataset *set : sets.startupOrder())
            QObject::connect(set, &Dataset::opened, [this, set] { events << set->objectName(); });
        sets.ZTperemens.setAfterOpen([this] { events << QStringLiteral("loader"); });
        hooks.createDiagram = [this] { events << QStringLiteral("diagram"); };
        hooks.connectCorzina = [this] { events << QStringLiteral("corzina"); };
        hooks.connectBkt = [this] { events << QStringLiteral("bkt"); };
        hooks.connectVse = [this] { events << QStringLiteral("qvor"); };
        hooks.tickSendTimer = [this] { events << QStringLiteral("send"); };
    }

    // False when the step failed.
    bool run()
    {
        try {
            // A new DatabaseStep is built on each call over the same connection, datasets, state
            // and log, so a second run sees what the first left open. Any std::exception counts as
            // failure.
            DatabaseStep(conn, sets, state, log, hooks).run();
            return true;
        } catch (const std::exception &) {
            return false;
        }
    }

    // Members are built in declaration order, and sets is built on conn, so conn has to come
    // first.
    DbConnection conn;
    LocalDatasets sets;
    StationState state;
    LogView log;
    DatabaseStep::Hooks hooks;
    QStringList events;
};

} // namespace

TEST(DatabaseStep, OpensInOrderAndConnectsPortsInRowOrder)
{
    TestDatabase db(true);
    // Six rows in insertion order. Only qvor, bkt, corzina and qvor connect, because "Corzina" and
    // "corzina " are skipped: names must match exactly in case and spacing.
    db.exec("DELETE FROM modem;"
            "INSERT INTO modem (name) VALUES ('qvor'), ('Corzina'), ('bkt'), ('corzina '), ('corzina'), ('qvor');");
    StepRun step(db);
    ASSERT_TRUE(step.run());
    // loader comes right after ZTperemens because it is that dataset's after-open callback.
    // diagram follows the last dataset, the ports follow in row order, and send comes last.
    const QStringList expected = {"ZTdbtype", "ZTperemens", "loader", "ZTdevice_type", "ZTcorzina",
                                  "ZTformuls", "ZTmain", "ZTmodem", "ZTobject", "ZQAlarm", "diagram",
                                  "qvor", "bkt", "corzina", "qvor", "send"};
    EXPECT_EQ(step.events, expected);
    EXPECT_TRUE(step.state.dbReady);
    EXPECT_EQ(step.state.objName, "ZELM4");
    EXPECT_TRUE(step.state.bkt7Enabled);
    EXPECT_EQ(step.state.bkt7DtStart, QDateTime(QDate::currentDate().addDays(-7), QTime(0, 0)));
    EXPECT_TRUE(step.log.lines().isEmpty());

    // A second run keeps the open datasets open: no after-open event again.
    step.events.clear();
    ASSERT_TRUE(step.run());
    EXPECT_FALSE(step.events.contains("loader"));
    EXPECT_FALSE(step.events.contains("ZTdbtype"));
}

TEST(DatabaseStep, VktRowNeedsTheVktSwitch)
{
    struct Case {
        const char *enable;
        bool enabled;
    };
    // Only a bkt7_enable of exactly 1 turns the switch on, while 2, NULL and 0 all leave it off.
    for (const Case &c : {Case{"2", false}, Case{"NULL", false}, Case{"0", false}, Case{"1", true}}) {
        TestDatabase db(true);
        db.exec(QStringLiteral("UPDATE object SET bkt7_enable = %1, bkt7_dt_start = '2021-03-01 12:00:00';")
                    .arg(c.enable));
        StepRun step(db);
        const QDateTime before(QDate(2020, 1, 2), QTime(3, 4));
        // This marker date shows whether the step overwrote the start.
        step.state.bkt7DtStart = before;
        ASSERT_TRUE(step.run()) << c.enable;
        EXPECT_EQ(step.state.bkt7Enabled, c.enabled) << c.enable;
        EXPECT_EQ(step.events.contains("bkt"), c.enabled) << c.enable;
        // The start date is read only when the switch is on.
        EXPECT_EQ(step.state.bkt7DtStart, c.enabled ? QDateTime(QDate(2021, 3, 1), QTime(12, 0)) : before)
            << c.enable;
    }
}

TEST(DatabaseStep, ObjectTableWithNoneOrTwoRows)
{
    {
        TestDatabase db(true);
        // With no object row, the name is emptied and bkt7 is switched off, yet the step completes
        // and sets dbReady.
        db.exec("DELETE FROM object;");
        StepRun step(db);
        step.state.objName = "old";
        step.state.bkt7Enabled = true;
        ASSERT_TRUE(step.run());
        EXPECT_EQ(step.state.objName, "");
        EXPECT_FALSE(step.state.bkt7Enabled);
        EXPECT_FALSE(step.events.contains("bkt"));
        EXPECT_TRUE(step.state.dbReady);
    }
    {
        TestDatabase db(true);
        // With a second row added, the fixture's row still decides: the name stays ZELM4 and bkt7
        // stays on, whatever the new row's 0 says.
        db.exec("INSERT INTO object (name, bkt7_enable) VALUES ('SECOND', 0);");
        StepRun step(db);
        ASSERT_TRUE(step.run());
        EXPECT_EQ(step.state.objName, "ZELM4");
        EXPECT_TRUE(step.state.bkt7Enabled);
    }
}

TEST(DatabaseStep, BrokenTablesStopTheStepOrAreLogged)
{
    // An unreadable object row is logged and the step goes on; a missing
    // `main` stops it at that dataset; a `modem` without names stops the walk.
    struct Case {
        const char *name;
        const char *alter;
        bool completes;
        int datasetsOpened;   // of the start-up order, from its beginning
        const char *objName;  // "kept" when the object row was not read
        QStringList log;      // the ends of the log lines
    };
    // startupOrder holds nine datasets, with ZTmain sixth, so a missing main leaves only the first
    // five open. The diagram hook runs exactly when all nine opened, even when the modem walk then
    // fails.
    const Case cases[] = {
        {"object row unreadable", "ALTER TABLE object CHANGE name title VARCHAR(255);", true, 9, "kept",
         {"[ERR]: Ошибка таблицы \"Объект\""}},
        {"main missing", "DROP TABLE main;", false, 5, "kept", {}},
        {"modem without names", "ALTER TABLE modem CHANGE name port VARCHAR(255);", false, 9, "ZELM4", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestDatabase db(true);
        db.exec(c.alter);
        StepRun step(db);
        // objName shows whether the object row was read, and dbReady set to true shows whether a
        // failed step clears it.
        step.state.objName = "kept";
        step.state.dbReady = true;
        EXPECT_EQ(step.run(), c.completes);
        EXPECT_EQ(step.state.dbReady, c.completes);
        EXPECT_EQ(step.events.contains("send"), c.completes);
        const QList<Dataset *> order = step.sets.startupOrder();
        for (int i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i]->isOpen(), i < c.datasetsOpened) << order[i]->objectName().toStdString();
        EXPECT_EQ(step.events.contains("diagram"), c.datasetsOpened == order.size());
        EXPECT_EQ(step.state.objName, c.objName);
        const QStringList lines = step.log.lines();
        ASSERT_EQ(lines.size(), c.log.size()) << lines.join('\n').toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].endsWith(c.log[i])) << lines[i].toStdString();
    }
}

TEST(DatabaseStep, EmptyModemStillTicksSendingAndReady)
{
    TestDatabase db(true);
    db.exec("DELETE FROM modem;");
    StepRun step(db);
    ASSERT_TRUE(step.run());
    // With an empty modem table, only send follows diagram.
    EXPECT_EQ(step.events.mid(step.events.indexOf("diagram") + 1), QStringList{"send"});
    EXPECT_TRUE(step.state.dbReady);
}

TEST(Startup, NormalStartTicksSenderAndSetsReady)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    EXPECT_TRUE(f.state().dbReady);
    // A normal start ticks CheckBox2, and that starts tSayParams.
    EXPECT_TRUE(f.CheckBox2->isChecked());
    EXPECT_TRUE(f.timers->tSayParams->isActive());
    EXPECT_TRUE(f.datasets->ZQAlarm.isOpen());
    EXPECT_EQ(f.state().objName, "ZELM4");
    EXPECT_TRUE(f.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(f.pos(), QPoint(0, 0));
    // The monitor child runs, its output going nowhere.
    ASSERT_NE(f.topProcess, nullptr);
    EXPECT_EQ(f.topProcess->state(), QProcess::Running);
    // With merged channels there is one stream to read; Startup.MonitorOutputDoesNotAccumulate
    // checks that it does not pile up.
    EXPECT_EQ(f.topProcess->processChannelMode(), QProcess::MergedChannels);
    // No picture in the working directory.
    EXPECT_TRUE(f.SynEdit1->lines().contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]\[ERR\]: Загрузка картинки$)")));
}

TEST(Startup, MonitorOutputDoesNotAccumulate)
{
    TestDatabase db(true);
    QTemporaryDir dir;
    Settings settings = testSettings(db, dir);
    // yes writes without end, so any output the station kept unread would show in bytesAvailable
    // after 300 ms.
    settings.monitorCommand = QStringLiteral("yes velmora");
    Form1 f(settings);
    ASSERT_EQ(f.topProcess->state(), QProcess::Running);
    QEventLoop loop;
    // The event loop lets output arrive and be handled for 300 ms.
    QTimer::singleShot(300, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(f.topProcess->bytesAvailable(), 0);
}

TEST(Startup, MonitorChildEndsWithTheStation)
{
    // A station killed outright, with no destructor run, leaves no monitor
    // child behind.
    QTemporaryDir dir;
    const QString ini = dir.path() + QStringLiteral("/station.ini");
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The database port is closed, the paths point into the temporary directory, and the monitor
    // is "sleep 3600", which is easy to find by name.
    file.write(QStringLiteral("[local]\nhost=127.0.0.1\nport=%1\n[paths]\ngpio=%2/gpio\nmysql_data=%2/mysql\n"
                              "[commands]\nreboot=true\nmonitor=sleep 3600\n[startup]\nwait_ms=0\n")
                   .arg(closedPort())
                   .arg(dir.path())
                   .toUtf8());
    file.close();
    QFile::setPermissions(ini, QFile::ReadOwner | QFile::WriteOwner);
    // The gpio files are made beforehand, because the station's gpio writes never create files
    // (Startup.GpioFilesAreNeverCreated).
    makeGpioFiles(dir.path() + QStringLiteral("/gpio"));

    QProcess station;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VELMORA_CONFIG"), ini);
    // The offscreen platform lets the station build its window with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    station.setProcessEnvironment(env);
    station.setWorkingDirectory(dir.path());
    station.start(QStringLiteral(VELMORA_BINARY_DIR "/velmora1"), {});
    ASSERT_TRUE(station.waitForStarted(10000));

    // The monitor is the station's child running "sleep".
    const QString children = QStringLiteral("/proc/%1/task/%1/children").arg(station.processId());
    qint64 monitor = 0;
    QElapsedTimer clock;
    clock.start();
    // Polls every 20 ms, for at most 30 s, until a child whose comm is "sleep" shows up.
    while (monitor == 0 && clock.elapsed() < 30000) {
        for (const QString &pid : readTextFile(children).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (readTextFile(QStringLiteral("/proc/%1/comm").arg(pid)).trimmed() == QLatin1String("sleep"))
                monitor = pid.toLongLong();
        if (monitor == 0)
            QThread::msleep(20);
    }
    ASSERT_NE(monitor, 0) << "the station started no monitor";

    ::kill(pid_t(station.processId()), SIGKILL);
    ASSERT_TRUE(station.waitForFinished(10000));
    // Gone, or at most a zombie that init reaps.
    auto alive = [monitor] {
        const QString stat = readTextFile(QStringLiteral("/proc/%1/stat").arg(monitor));
        // The third field of /proc/<pid>/stat is the process state. An empty read means the
        // process is gone, and "Z" marks a zombie.
        return !stat.isEmpty() && stat.section(QLatin1Char(' '), 2, 2) != QLatin1String("Z");
    };
    clock.restart();
    while (alive() && clock.elapsed() < 10000)
        QThread::msleep(20);
    const bool stillRunning = alive();
    // A monitor that is still alive is killed so that it does not outlive the test, and is then
    // reported as a failure.
    if (stillRunning)
        ::kill(pid_t(monitor), SIGKILL);
    EXPECT_FALSE(stillRunning);
}

TEST(Startup, DatabaseDownLogsOneLineAndLeavesAdminOpen)
{
    TestDatabase db(true);
    QTemporaryDir dir;
    Settings settings = testSettings(db, dir);
    settings.local.port = closedPort();
    Form1 f(settings);
    EXPECT_FALSE(f.state().dbReady);
    EXPECT_FALSE(f.CheckBox2->isChecked());
    // Exactly one line names the failed local connection, and the $ in the pattern allows no text
    // after it.
    const QStringList errors = f.SynEdit1->lines().filter("Подключение к локальной БД");
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]\[ERR\]: Подключение к локальной БД$)")));
    for (Dataset *set : f.datasets->startupOrder())
        EXPECT_FALSE(set->isOpen());
}

TEST(Startup, MonitorThatCannotStartSkipsTheRest)
{
    TestDatabase db(true);
    QTemporaryDir dir;
    Settings settings = testSettings(db, dir);
    // A monitor that cannot start stops start-up before the database step and before the picture
    // load, and opens the failure box instead.
    settings.monitorCommand = QStringLiteral("/nonexistent/top -bcisSH");
    Form1 f(settings);
    EXPECT_FALSE(f.state().dbReady);
    EXPECT_FALSE(f.datasets->ZTdbtype.isOpen());
    EXPECT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(f.SynEdit1->lines().filter("Загрузка картинки").isEmpty());
    // The box state is shared through dialogs, so it is closed for the tests that follow.
    dialogs::closeFailureBox();
}

TEST(Startup, GpioWrittenOnActivationAndClose)
{
    StationUnderTest s;
    const QString gpio = s.form->settings().gpioDir;
    // FormActivate writes 17 to export and "out" to the line's direction, and unexport stays empty
    // until FormClose.
    s.form->FormActivate();
    EXPECT_EQ(readTextFile(gpio + "/export"), "17");
    EXPECT_EQ(readTextFile(gpio + "/gpio17/direction"), "out");
    EXPECT_EQ(readTextFile(gpio + "/unexport"), "");

    s.form->FormClose();
    EXPECT_EQ(readTextFile(gpio + "/unexport"), "17");
}

TEST(Startup, GpioFilesAreNeverCreated)
{
    QTemporaryDir empty;
    // On an empty directory, both calls write nothing and create no file.
    gpioExportLine17(empty.path());
    gpioUnexportLine17(empty.path());
    EXPECT_TRUE(QDir(empty.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
}

TEST(Startup, DisconnectThenConnectAgain)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // Disconnecting closes the connection and every dataset, and btnGetAllTablesClick reconnects
    // and reopens all of them, setting dbReady again.
    f.btnDBDisconnectClick();
    EXPECT_FALSE(f.ZConNiz->connected());
    for (Dataset *set : f.datasets->startupOrder())
        EXPECT_FALSE(set->isOpen());
    f.btnGetAllTablesClick();
    EXPECT_TRUE(f.ZConNiz->connected());
    for (Dataset *set : f.datasets->startupOrder())
        EXPECT_TRUE(set->isOpen());
    EXPECT_TRUE(f.state().dbReady);
}

TEST(Startup, ConnectButtonShowsTheDatabaseTextWhenATableIsMissing)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    f.btnDBDisconnectClick();
    s.db.exec("DROP TABLE main;");
    // The log is cleared so the checks below show the failure going to the box, whose text names
    // main, and not to the log.
    f.SynEdit1->clearLog();
    f.findChild<QPushButton *>("btnGetAllTables")->click();
    ASSERT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(dialogs::failureBoxText().contains("main")) << dialogs::failureBoxText().toStdString();
    EXPECT_TRUE(f.SynEdit1->lines().isEmpty());
    EXPECT_FALSE(f.state().dbReady);
    // ZTformuls, just before ZTmain in the start-up order, stays open, while ZTmain does not.
    EXPECT_TRUE(f.datasets->ZTformuls.isOpen());
    EXPECT_FALSE(f.datasets->ZTmain.isOpen());
    dialogs::closeFailureBox();
}
