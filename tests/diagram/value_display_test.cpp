// The value display: results onto labels, lamps and bars.
#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>

#include "diagram_rig.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"
#include "widgets/spinedit.h"

namespace {

// Columns of every row added by Shown::add.
const char *const kCols = "vivod, slot, type, name, formula, value, datetime, color0, color1, width, height";

// A rig with the variables loaded and the objects built.
struct Shown : DiagramRig {
    // Each row is named T1 with color0 255 and color1 65280; formula, value and datetime go in as
    // SQL literals, so text must arrive already quoted.
    int add(int slot, int type, const QString &formula, const QString &value, const QString &datetime = "NULL")
    {
        return addRow(kCols, QStringLiteral("1, %1, %2, 'T1', %3, %4, %5, 255, 65280, 40, 20")
                                 .arg(slot).arg(type).arg(formula, value, datetime));
    }
    // The connection opens first, because loading the variables throws DbError without it, and the
    // objects are built after the variables.
    void build()
    {
        conn.connectDb();
        loadVariables();
        objects->createObj_izBase();
    }
};

const QColor kColor0(255, 0, 0);   // 255: red in the low byte
// 65280 is 255 in the second byte, hence green.
const QColor kColor1(0, 255, 0);   // 65280

} // namespace

TEST(ValueDisplay, LabelsLampsAndBars)
{
    Shown rig;
    struct Case {
        int type;
        const char *value;
        const char *shown;   // label text, lamp colour ("0"/"1") or bar level
        int key = 0;
    };
    // Labels show the name, = and one decimal: 65.27 gives 65.3, 2.25 rounds up to 2.3, both 0.04
    // and -0.04 give 0.0 with no sign, NULL counts as 0, and 1e300 is written out in full digits.
    // Lamps take color0 only for 0, so -2 and 0.0001 both light color1. Bars round half to even
    // (2.5 to 2, 3.5 to 4) and clamp to 0..100.
    Case cases[] = {
        {0, "65.27", "T1=65.3"}, {0, "-1.26", "T1=-1.3"}, {0, "0.04", "T1=0.0"}, {0, "-0.04", "T1=0.0"},
        {0, "NULL", "T1=0.0"},   {0, "2.25", "T1=2.3"},   {0, "1e300", nullptr},
        {1, "0", "0"},           {1, "0.0001", "1"},      {3, "-2", "1"},
        {2, "2.5", "2"},         {2, "3.5", "4"},         {2, "-7", "0"},         {2, "250", "100"},
        {2, "1e300", "100"},     {2, "-1e300", "0"},      {2, "99.5", "100"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i)
        cases[i].key = rig.add(i + 1, cases[i].type, "'X'", cases[i].value);
    rig.build();
    // With true, every tooltip becomes the row name.
    rig.display->BitBtn5Click(true);

    for (const Case &c : cases) {
        SCOPED_TRACE(QStringLiteral("type %1 value %2").arg(c.type).arg(c.value).toStdString());
        QWidget *o = rig.object(c.key);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->toolTip(), "T1");
        if (auto *label = qobject_cast<QLabel *>(o)) {
            if (c.shown)
                EXPECT_EQ(label->text(), QString::fromUtf8(c.shown));
            else
                EXPECT_TRUE(label->text().startsWith("T1=1000000000000000052504760255204420248704468581"));
            EXPECT_EQ(label->palette().color(QPalette::WindowText), kColor0);
            // The label is resized to fit its new text.
            EXPECT_EQ(label->size(), label->sizeHint());
        } else if (auto *lamp = qobject_cast<Lamp *>(o)) {
            const QColor expected = QLatin1String(c.shown) == "0" ? kColor0 : kColor1;
            EXPECT_EQ(lamp->brushColor(), expected);
            EXPECT_EQ(lamp->penColor(), expected);
        } else if (auto *bar = qobject_cast<ColorProgress *>(o)) {
            EXPECT_EQ(bar->progress(), QByteArray(c.shown).toInt());
            EXPECT_EQ(bar->backColor(), kColor1);
            EXPECT_EQ(bar->foreColor(), kColor0);
        } else {
            ADD_FAILURE() << "unexpected object";
        }
    }
}

TEST(ValueDisplay, ToolTipsFollowTheSwitch)
{
    Shown rig;
    const int stamped = rig.add(1, 0, "'X'", "1", "'2024-03-05 07:08:09'");
    const int never = rig.add(2, 1, "'X'", "1");
    rig.build();
    rig.display->BitBtn5Click(false);
    // With false, the tooltip holds the row's datetime as day.month.year and time; a NULL datetime
    // leaves it empty.
    EXPECT_EQ(rig.object(stamped)->toolTip(), "05.03.2024 07:08:09");
    EXPECT_EQ(rig.object(never)->toolTip(), "");
    rig.display->BitBtn5Click(true);
    EXPECT_EQ(rig.object(stamped)->toolTip(), "T1");
}

TEST(ValueDisplay, RowsWithoutResultOrHiddenKeepTheirLook)
{
    Shown rig;
    rig.sql("INSERT INTO peremens (perem, value) VALUES ('S0', 4), ('S1', 4)");
    const int noObject = rig.add(1, 8, "''", "1");                    // no object: its formula is never computed
    const int divZero = rig.add(2, 0, "'(X-S0)/(S1-S0)'", "7");        // no result
    const int hidden = rig.add(3, 0, "'X'", "5");
    const int editor = rig.add(4, 7, "'X'", "5");                      // computed, left alone
    const int shown = rig.add(5, 0, "'X'", "6");
    rig.build();
    ASSERT_FALSE(rig.object(noObject));
    rig.object(hidden)->hide();
    rig.display->BitBtn5Click(true);
    // A row without a result keeps the text it had from the build, T1=, and its build tooltip, l
    // followed by the key.
    EXPECT_EQ(rig.object<QLabel>(divZero)->text(), "T1=");
    EXPECT_EQ(rig.object<QLabel>(divZero)->toolTip(), QStringLiteral("l%1").arg(divZero));
    // The hidden label is skipped.
    EXPECT_EQ(rig.object<QLabel>(hidden)->text(), "T1=");
    // The editor shows 0, not the value 5: the pass leaves set-point controls alone.
    EXPECT_EQ(rig.object<SpinEdit>(editor)->value(), 0);
    EXPECT_EQ(rig.object<QLabel>(shown)->text(), "T1=6.0");
}

TEST(ValueDisplay, RefusedFormulaEndsThePassAtItsRow)
{
    Shown rig;
    const int before = rig.add(1, 0, "'X'", "1");
    const int empty = rig.add(2, 1, "NULL", "1");
    const int after = rig.add(3, 0, "'X'", "3");
    rig.build();
    // A NULL formula throws out of the pass: the row before it was updated, and the row after it
    // was not reached.
    EXPECT_THROW(rig.display->BitBtn5Click(true), FormulaError);
    EXPECT_EQ(rig.object<QLabel>(before)->text(), "T1=1.0");
    EXPECT_EQ(rig.object<QLabel>(after)->text(), "T1=");

    // An unknown name fails alike; fixed, the next pass gets through.
    rig.sql(QStringLiteral("UPDATE main SET formula = 'X*K' WHERE autoinc = %1").arg(empty));
    EXPECT_THROW(rig.display->BitBtn5Click(true), FormulaError);
    rig.sql(QStringLiteral("UPDATE main SET formula = 'X' WHERE autoinc = %1").arg(empty));
    rig.display->BitBtn5Click(true);
    EXPECT_EQ(rig.object<QLabel>(after)->text(), "T1=3.0");
}

TEST(ValueDisplay, ClosedConnectionShowsNothingAndStaysClosed)
{
    Shown rig;
    const int key = rig.add(1, 0, "'X'", "1");
    rig.build();
    rig.conn.disconnectDb();
    // With the connection closed the pass changes nothing and does not reopen the connection.
    rig.display->BitBtn5Click(true);
    EXPECT_EQ(rig.object<QLabel>(key)->text(), "T1=");
    EXPECT_FALSE(rig.conn.connected());
}

TEST(ValueDisplay, DecimalPointInACommaLocale)
{
    // A Russian locale of our own, which writes 1,5.
    QTemporaryDir dir;
    QProcess localedef;
    // The locale is compiled into a temporary directory and found through LOCPATH; where localedef
    // cannot make it, the test is skipped.
    localedef.start("localedef", {"-i", "ru_RU", "-f", "UTF-8", dir.path() + "/ru_RU.UTF-8"});
    if (!localedef.waitForFinished(60000) || !QDir(dir.path() + "/ru_RU.UTF-8").exists())
        GTEST_SKIP() << "localedef cannot make ru_RU here";
    qputenv("LOCPATH", dir.path().toLocal8Bit());
    const std::string before = std::setlocale(LC_ALL, nullptr);
    ASSERT_TRUE(std::setlocale(LC_ALL, "ru_RU.UTF-8"));
    // Both the C library and Qt now use a comma as the decimal separator.
    ASSERT_EQ(std::string(std::localeconv()->decimal_point), ",");
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    Shown rig;
    const int label = rig.add(1, 0, "'X*1.5'", "1");
    const int comma = rig.add(2, 0, "'X*1,5'", "1");
    rig.build();
    // X*1,5 is refused in this locale too, yet the row before it was shown with a point: 1*1.5 as
    // 1.5.
    EXPECT_THROW(rig.display->BitBtn5Click(true), FormulaError);
    EXPECT_EQ(rig.object<QLabel>(label)->text(), "T1=1.5");
    // 2*0.25 = 0.5, so a point in the text still parses.
    EXPECT_EQ(rig.formulas.computeRowFormula(2, "X*0.25"), 0.5);
    EXPECT_FALSE(rig.object<QLabel>(comma)->text().contains(','));

    // Restores the default locales for the tests that follow.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, before.c_str());
    qunsetenv("LOCPATH");
}
