// The log view's bound: the oldest lines go first, the bound comes from the
// settings file.
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "services/settings.h"
#include "station/form1.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

TEST(LogLimit, OldestLinesGoFirst)
{
    LogView view;
    EXPECT_EQ(view.lineLimit(), kDefaultLogLines);
    view.setLineLimit(3);
    for (int i = 1; i <= 5; ++i)
        view.toLog(QString::number(i), false, false);
    EXPECT_EQ(view.lines(), (QStringList{"[INF]: 3", "[INF]: 4", "[INF]: 5"}));
    // Cleared, it fills up again from its first line.
    view.clearLog();
    view.toLog("6", true, false);
    EXPECT_EQ(view.lines(), QStringList{"[ERR]: 6"});
}

TEST(LogLimit, SettingFromTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/station.ini";
    // Each case pairs a whole file text with the logMaxLines expected from it. A missing [log]
    // section, zero, a negative count and a non-number all give kDefaultLogLines.
    const struct {
        const char *text;
        int lines;
    } cases[] = {
        {"[log]\nmax_lines=250\n", 250},
        {"[startup]\nwait_ms=5\n", kDefaultLogLines},
        {"[log]\nmax_lines=0\n", kDefaultLogLines},
        {"[log]\nmax_lines=-3\n", kDefaultLogLines},
        {"[log]\nmax_lines=many\n", kDefaultLogLines},
    };
    for (const auto &c : cases) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        // Only the owner may read or write the file, so loadSettings does not add its warning
        // about a file that others can read.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QStringList warnings;
        EXPECT_EQ(loadSettings(path, &warnings).logMaxLines, c.lines) << c.text;
    }
}

TEST(LogLimit, TheWindowsLogKeepsTheBoundOfItsSettings)
{
    TestDatabase db(true);
    QTemporaryDir dir;
    Settings s = testSettings(db, dir);
    s.logMaxLines = 2;
    // Form1 gives its log the bound from the Settings it is built with, so the third of the three
    // lines pushes "a" out.
    Form1 form(s);
    for (const char *m : {"a", "b", "c"})
        form.toLog(QString::fromLatin1(m), true, false);
    EXPECT_EQ(form.SynEdit1->lines(), (QStringList{"[ERR]: b", "[ERR]: c"}));
}
