// The log view: its red keywords, and its bound (the oldest lines go first,
// the bound comes from the settings file).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>

#include "services/settings.h"
#include "station/form1.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

TEST(LogView, KeywordsAtLineEdgesAndBesideOtherCharacters)
{
    // Where "ERR" and "INF" are red: whole words only, the identifier
    // characters being the Latin letters, the digits and "_".
    const struct {
        const char *text;
        QList<int> red;
    } cases[] = {
        {"ERR at the start", {0}},
        {"at the end INF", {11}},
        {"ERR.INF,ERR", {0, 4, 8}},
        {"ERRERR INFINF", {}},
        {"ERR1 1INF _ERR INF_", {}},
        {"ЖERRЖ", {1}},
        {"ER IN E", {}},
    };
    for (const auto &c : cases) {
        LogView view;
        view.setPlainText(QString::fromUtf8(c.text));
        QCoreApplication::processEvents();
        QList<int> red;
        for (const QTextLayout::FormatRange &r : view.document()->firstBlock().layout()->formats()) {
            EXPECT_EQ(r.length, 3) << c.text;
            if (r.format.foreground().color() == Qt::red)
                red << r.start;
        }
        EXPECT_EQ(red, c.red) << c.text;
    }
}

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
    int n = 0;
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
        // A file of its own per case: the settings reader keeps what it read
        // from a path while the file's size and time stay the same.
        const QString path = dir.path() + QStringLiteral("/station%1.ini").arg(++n);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.text);
        f.close();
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
    Form1 form(s);
    for (const char *m : {"a", "b", "c"})
        form.toLog(QString::fromLatin1(m), true, false);
    EXPECT_EQ(form.SynEdit1->lines(), (QStringList{"[ERR]: b", "[ERR]: c"}));
}
