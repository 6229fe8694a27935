// The log view, the wait, the timer set and its switches, the failure box.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSyntaxHighlighter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QRegularExpression>
#include <QTimer>

#include "devices/serialport.h"
#include "services/dialogs.h"
#include "services/settings.h"
#include "services/timers.h"
#include "services/wait.h"
#include "station/form1.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

TEST(Log, LineFormats)
{
    // A fixed time makes the stamp known: 7, 5 and 9 come out zero-padded as [07:05:09], ahead of
    // the [ERR] or [INF] tag.
    const QTime t(7, 5, 9);
    struct Case {
        QString message;
        bool error;
        bool time;
        QString line;
    };
    // Each case holds the message, the error flag, the time flag and the expected line. An empty
    // message still gets its tag, the colon and the space.
    const Case cases[] = {
        {"Порт ВСЭ открыт", false, false, "[INF]: Порт ВСЭ открыт"},
        {"Ошибка", true, false, "[ERR]: Ошибка"},
        {"Загрузка картинки", true, true, "[07:05:09][ERR]: Загрузка картинки"},
        {"x", false, true, "[07:05:09][INF]: x"},
        {"", false, false, "[INF]: "},
        {"", true, true, "[07:05:09][ERR]: "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatLogLine(c.message, c.error, c.time, t), c.line);
    EXPECT_EQ(formatLogLine("a", false, true, QTime(23, 59, 59)), "[23:59:59][INF]: a");
}

TEST(Log, ViewAppendsLinesAndClears)
{
    LogView view;
    view.toLog("first", false, false);
    view.toLog("", true, false);
    view.toLog("third", true, true);
    ASSERT_EQ(view.lines().size(), 3);
    EXPECT_EQ(view.lines()[0], "[INF]: first");
    EXPECT_EQ(view.lines()[1], "[ERR]: ");
    // This line carries the current time, so only its end is compared.
    EXPECT_TRUE(view.lines()[2].endsWith("][ERR]: third"));

    view.clearLog();
    EXPECT_TRUE(view.lines().isEmpty());
    // Clearing a view that is already empty is allowed, and the next write becomes the new first
    // line.
    view.clearLog();
    view.toLog("again", false, false);
    EXPECT_EQ(view.lines(), QStringList{"[INF]: again"});
    // The view sets this object name itself, since no name is set in this test.
    EXPECT_EQ(view.objectName(), "SynEdit1");
}

TEST(Log, KeywordsRedOnlyAsWholeWords)
{
    LogView view;
    view.toLog("ERRor xINF INF_1 ERR", true, true);
    // Events are processed first, so that any pending highlighting has run before the formats are
    // read.
    QCoreApplication::processEvents();
    const QTextBlock block = view.document()->firstBlock();
    const QString text = block.text();
    QList<int> red;
    // Collects the start of each red range. "ERRor", "xINF" and "INF_1" hold the keywords only
    // inside longer words, so they stay uncoloured.
    for (const QTextLayout::FormatRange &r : block.layout()->formats())
        if (r.format.foreground().color() == Qt::red)
            red << r.start;
    // "[...][ERR]" and the final "ERR" only.
    const QList<int> expected = {int(text.indexOf("ERR]")), int(text.lastIndexOf("ERR"))};
    EXPECT_EQ(red, expected) << text.toStdString();
}

TEST(Wait, ShortWaitsReturnAtOnceLongerOnesHandleEvents)
{
    struct Case {
        int ms;
        int handled;   // how many of the posted events ran
    };
    // Each case pairs a wait in ms with whether the zero-delay timer posted just before it ran
    // inside MySleep. Waits of 1 ms or less, negative ones included, handle no events, while waits
    // of 3 ms and 40 ms do.
    for (const Case &c : {Case{-5, 0}, Case{0, 0}, Case{1, 0}, Case{3, 1}, Case{40, 1}}) {
        int runs = 0;
        QTimer::singleShot(0, [&runs] { ++runs; });
        QElapsedTimer clock;
        clock.start();
        EXPECT_TRUE(MySleep(c.ms));
        EXPECT_EQ(runs, c.handled) << c.ms;
        // Only the 40 ms case checks the clock, and only as a lower bound.
        if (c.ms >= 40)
            EXPECT_GE(clock.elapsed(), 40);
        // Runs the single-shot if MySleep left it pending, while the runs it captured by reference
        // still exists.
        QCoreApplication::processEvents();
    }
}

TEST(Timers, IntervalsAndStateAtCreation)
{
    TimerSet t;
    struct Case {
        QTimer *timer;
        const char *name;
        int interval;
        bool active;
    };
    // Intervals are in ms: 5 s, 10 s, 10 s, 15 s, 5 min, and 72000000 ms, which is 20 h. Only
    // tUpdMnemo and tReboot are running at creation.
    for (const Case &c : {Case{t.tUpdMnemo, "tUpdMnemo", 5000, true}, Case{t.tAlarm, "tAlarm", 10000, false},
                          Case{t.bkt7_current, "bkt7_current", 10000, false}, Case{t.tVSE, "tVSE", 15000, false},
                          Case{t.tSayParams, "tSayParams", 300000, false},
                          Case{t.tReboot, "tReboot", 72000000, true}}) {
        EXPECT_EQ(c.timer->objectName(), c.name);
        EXPECT_EQ(c.timer->interval(), c.interval) << c.name;
        EXPECT_EQ(c.timer->isActive(), c.active) << c.name;
    }
}

TEST(Timers, SwitchesFollowTicksByCode)
{
    StationUnderTest s(false);
    Form1 &f = *s.form;
    // Unticking CheckBox2 stops tSayParams, so every timer starts the loop below inactive.
    f.CheckBox2->setChecked(false);
    struct Case {
        QCheckBox *box;
        QTimer *timer;
    };
    // Each switch is ticked and unticked in code, not clicked, and its timer follows the checked
    // state both ways.
    for (const Case &c : {Case{f.CheckBox1, f.timers->tAlarm}, Case{f.CheckBox2, f.timers->tSayParams},
                          Case{f.CheckBox5, f.timers->bkt7_current}, Case{f.CheckBox6, f.timers->tVSE}}) {
        EXPECT_FALSE(c.timer->isActive()) << c.box->objectName().toStdString();
        c.box->setChecked(true);
        EXPECT_TRUE(c.timer->isActive()) << c.box->objectName().toStdString();
        c.box->setChecked(false);
        EXPECT_FALSE(c.timer->isActive()) << c.box->objectName().toStdString();
    }
}

TEST(Timers, VseTickWithClosedPortUnticksItsSwitch)
{
    StationUnderTest s(false);
    Form1 &f = *s.form;
    ASSERT_FALSE(f.SSVSE->isOpen());
    f.CheckBox6->setChecked(true);
    ASSERT_TRUE(f.timers->tVSE->isActive());
    // The tick finds SSVSE closed, so it unticks CheckBox6, and tVSE stops along with it.
    f.tVSETimer();
    EXPECT_FALSE(f.CheckBox6->isChecked());
    EXPECT_FALSE(f.timers->tVSE->isActive());
}

TEST(Timers, RebootRunsTheCommandThroughTheShell)
{
    StationUnderTest s(false);
    s.form->tRebootTimer();
    s.form->btnRebootClick();
    // reboot.log gets one line for each run of the reboot command: one here from the timer tick
    // and one from the button.
    EXPECT_EQ(readTextFile(s.dir.path() + "/reboot.log"), "reboot\nreboot\n");
}

TEST(FailureBox, OneBoxAtATimeTheRestToTheLog)
{
    LogView log;
    // Failures that cannot open a box go to the log set here. setLog(nullptr) at the end detaches
    // it before the local view is destroyed.
    dialogs::setLog(&log);
    dialogs::reportFailure("first failure");
    EXPECT_TRUE(dialogs::failureBoxOpen());
    EXPECT_EQ(dialogs::failureBoxText(), "first failure");
    // While the first box is open, both the exception caught by guarded and the next reportFailure
    // become timestamped error lines in the log, and the box keeps its first text.
    dialogs::guarded([] { throw std::runtime_error("second failure"); });
    dialogs::reportFailure("third failure");
    EXPECT_EQ(dialogs::failureBoxText(), "first failure");
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_TRUE(log.lines()[0].contains(QRegularExpression(R"(^\[\d\d:\d\d:\d\d\]\[ERR\]: second failure$)")));
    EXPECT_TRUE(log.lines()[1].endsWith("[ERR]: third failure"));

    dialogs::closeFailureBox();
    EXPECT_FALSE(dialogs::failureBoxOpen());
    // Once the box is closed, the next failure opens a new box and writes nothing to the log.
    dialogs::reportFailure("after close");
    EXPECT_EQ(dialogs::failureBoxText(), "after close");
    EXPECT_EQ(log.lines().size(), 2);
    dialogs::closeFailureBox();
    dialogs::setLog(nullptr);
}

namespace {

// A settings file in `dir` holding `text`, readable by its owner only.
QString writeIni(const QTemporaryDir &dir, const QByteArray &text)
{
    const QString path = dir.path() + "/station.ini";
    QFile f(path);
    // A failed open or a short write records a non-fatal failure, and the path is still returned.
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        ADD_FAILURE() << "cannot write " << path.toStdString();
    f.close();
    // Owner-only permissions keep loadSettings from warning.
    // Settings.DefaultsFileValuesAndWarnings adds ReadOther to get its single warning.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

} // namespace

TEST(Settings, DefaultsFileValuesAndWarnings)
{
    QStringList warnings;
    // A file that does not exist is no warning, and every field keeps its built-in default.
    Settings d = loadSettings("/nonexistent/station.ini", &warnings);
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(d.local.port, 3306);
    EXPECT_EQ(d.local.database, "niz");
    EXPECT_EQ(d.local.user, "root");
    EXPECT_EQ(d.server.port, 5806);
    EXPECT_EQ(d.server.database, "general");
    EXPECT_EQ(d.server.user, "server1");
    EXPECT_EQ(d.ftpPort, 5802);
    EXPECT_EQ(d.ftpUser, "prog");
    EXPECT_EQ(d.gpioDir, "/sys/class/gpio");
    EXPECT_EQ(d.mysqlDataDir, "/var/lib/mysql/niz");
    EXPECT_EQ(d.rebootCommand, "sudo reboot");
    EXPECT_EQ(d.monitorCommand, "top -bcisSH");
    EXPECT_EQ(d.startupWaitMs, 20000);

    QTemporaryDir dir;
    const QString path =
        writeIni(dir, "[local]\npassword=se,cret\nport=3307\n[commands]\nreboot=true\n[startup]\nwait_ms=5\n");
    warnings.clear();
    Settings s = loadSettings(path, &warnings);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("; ").toStdString();
    EXPECT_EQ(s.local.password, "se,cret");
    EXPECT_EQ(s.local.port, 3307);
    EXPECT_EQ(s.rebootCommand, "true");
    EXPECT_EQ(s.startupWaitMs, 5);
    EXPECT_EQ(s.local.database, "niz");

    // Letting others read the file produces exactly one warning.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    warnings.clear();
    loadSettings(path, &warnings);
    ASSERT_EQ(warnings.size(), 1);
    // The warning names the file, never what it holds.
    EXPECT_FALSE(warnings[0].contains("se,cret"));
}

TEST(Settings, UnparsableFileGivesDefaultsAndAWarning)
{
    QTemporaryDir dir;
    // The unclosed section header and the unterminated quote make the file unparsable. The result
    // is one warning, and port keeps 3306 instead of taking 1.
    const QString path = writeIni(dir, "[local\nport=1\n\"unterminated\n");
    QStringList warnings;
    Settings s = loadSettings(path, &warnings);
    EXPECT_EQ(warnings.size(), 1);
    EXPECT_EQ(s.local.port, 3306);
}
