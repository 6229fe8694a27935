// The builds at the default layout: "Создать" and "Пересоздать".
#include <gtest/gtest.h>

#include <QPointer>

#include "diagram_rig.h"
#include "services/dbconnection.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

const QString kCols =
    QStringLiteral("vivod, slot, type, name, `left`, `top`, width, height, fontsize, color0, color1, min, max");
const QString kLayout = QStringLiteral("SELECT `left`, `top`, width, height, fontsize FROM main WHERE autoinc = %1");

// A row with a stored layout of its own: at (300, 300), 50 by 40, font 9.
int addRow(DiagramRig &rig, int slot, int type, const char *name)
{
    // Each row starts with its own layout, so any rewrite by a build shows up in the stored
    // columns.
    return rig.addRow(kCols, QStringLiteral("1, %1, %2, '%3', 300, 300, 50, 40, 9, 255, 16711680, 0, 10")
                                 .arg(slot).arg(type).arg(QString::fromUtf8(name)));
}

} // namespace

TEST(DefaultLayout, RecreatePutsEveryRowOnTheStair)
{
    DiagramRig rig;
    const int label = addRow(rig, 1, 0, "Т");
    const int lamp = addRow(rig, 2, 1, "L");
    const int bar = addRow(rig, 3, 2, "B");
    const int none = addRow(rig, 4, 8, "N");
    const int editor = addRow(rig, 5, 7, "S");
    const int pump = addRow(rig, 6, 5, "P");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    QPointer<QWidget> oldLabel = rig.object(label);
    QPointer<QWidget> caption = qobject_cast<QWidget *>(rig.owner->find(QStringLiteral("c%1").arg(editor)));
    ASSERT_TRUE(oldLabel && caption);
    const QPoint captionAt = caption->pos();

    // Each row steps 5 px down and right by its place in the list: slots 1, 2, 3, 5 and 6 land at
    // 5, 10, 15, 25 and 30, the type-8 row taking the 20 step without an object. Here 11 becomes
    // the stored font size of all but the lamp, which keeps 9, and 20 the lamp's side.
    rig.objects->createObj_del(11, 20);
    // The old widgets are deleted later through the event loop; flushing DeferredDelete lets the
    // QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(oldLabel);
    EXPECT_TRUE(caption);   // a caption stays where it was

    struct Case {
        int key;
        QPoint at;
        QSize size;           // empty: follows the text
        const char *stored;   // left, top, width, height, fontsize
    };
    for (const Case &c : {Case{label, {5, 5}, {}, "5|5|50|40|11"}, Case{lamp, {10, 10}, {20, 20}, "10|10|20|20|9"},
                          Case{bar, {15, 15}, {60, 20}, "15|15|60|20|11"}, Case{editor, {25, 25}, {60, 20}, "25|25|60|20|11"},
                          Case{pump, {30, 30}, {60, 20}, "30|30|60|20|11"}}) {
        SCOPED_TRACE(c.key);
        QWidget *o = rig.object(c.key);
        ASSERT_TRUE(o);
        EXPECT_EQ(o->pos(), c.at);
        EXPECT_FALSE(o->isHidden());
        // The lamp and bar get fixed sizes; the other widgets size themselves to their text, so
        // only a lower width bound holds.
        if (c.key == lamp || c.key == bar) {
            EXPECT_EQ(o->size(), c.size);
        } else if (c.size.isValid()) {   // automatic sizing only grows
            EXPECT_GE(o->width(), c.size.width());
        }
        EXPECT_EQ(rig.db.rows(kLayout.arg(c.key)).value(0), c.stored);
    }
    // The type-8 row gets no object and keeps its stored layout.
    EXPECT_FALSE(rig.object(none));
    EXPECT_EQ(rig.db.rows(kLayout.arg(none)).value(0), "300|300|50|40|9");

    // What differs from the build from the stored layout.
    auto *l = rig.object<QLabel>(label);
    // The label shows its name followed by '=', with a tooltip of 'l', the key and the name.
    EXPECT_EQ(l->text(), "Т=");
    EXPECT_EQ(l->toolTip(), QStringLiteral("l%1 - Т").arg(label));
    EXPECT_EQ(l->font().pointSize(), 11);
    auto *b = rig.object<ColorProgress>(bar);
    // A default ColorProgress supplies the expected colors: the row's color0 and color1 are not
    // applied here.
    const ColorProgress plain;
    EXPECT_EQ(b->backColor(), plain.backColor());
    EXPECT_EQ(b->foreColor(), plain.foreColor());
    EXPECT_EQ(b->palette().color(QPalette::WindowText), QColor(0, 0, 0));
    EXPECT_EQ(b->font().pointSize(), 11);
    EXPECT_TRUE(b->font().bold());
    EXPECT_EQ(rig.object<Lamp>(lamp)->brushColor(), QColor(0, 128, 0));
    EXPECT_EQ(rig.object<SpinEdit>(editor)->maximum(), 10);
    EXPECT_EQ(rig.object<RadioGroup>(pump)->itemCount(), 3);

    // The old caption goes with the new editor in the set-point view.
    rig.setPoints->hideRefOnMnemo();
    EXPECT_TRUE(caption->isHidden());
    rig.setPoints->showRefOnMnemo();
    EXPECT_FALSE(caption->isHidden());
    // Hiding and showing leaves the caption where it was before the rebuild.
    EXPECT_EQ(caption->pos(), captionAt);
}

TEST(DefaultLayout, CreateFillsOnlyTheMissingObject)
{
    DiagramRig rig;
    const int first = addRow(rig, 1, 0, "A");
    const int second = addRow(rig, 2, 1, "B");
    const int third = addRow(rig, 3, 2, "C");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    // Only the second row's object goes; the dump of every other row lets the test prove the build
    // wrote nothing else.
    DisplayObjects::release(rig.object(second));
    const QString rowsBefore = rig.db.rows(QStringLiteral("SELECT * FROM main WHERE autoinc <> %1").arg(second)).join('\n');

    rig.objects->createObj_nodel(12, 16);
    ASSERT_TRUE(rig.object<Lamp>(second));
    // The lone missing lamp lands on the first step at (5, 5), not at its slot's place, sized by
    // the second argument.
    EXPECT_EQ(rig.object(second)->geometry(), QRect(5, 5, 16, 16));
    EXPECT_EQ(rig.db.rows(kLayout.arg(second)).value(0), "5|5|16|16|9");
    EXPECT_EQ(rig.object(first)->pos(), QPoint(300, 300));
    EXPECT_EQ(rig.object(third)->pos(), QPoint(300, 300));
    EXPECT_EQ(rig.db.rows(QStringLiteral("SELECT * FROM main WHERE autoinc <> %1").arg(second)).join('\n'), rowsBefore);

    // Again: nothing is missing, nothing is made or written.
    const int owned = rig.owner->count();
    // A marker in `left`: a second build that rewrote the row would replace the 1.
    rig.sql(QStringLiteral("UPDATE main SET `left` = 1 WHERE autoinc = %1").arg(second));
    rig.objects->createObj_nodel(12, 16);
    EXPECT_EQ(rig.owner->count(), owned);
    EXPECT_EQ(rig.db.scalar(QStringLiteral("SELECT `left` FROM main WHERE autoinc = %1").arg(second)).toInt(), 1);
}

TEST(DefaultLayout, FailureEndsTheBuildAndReachesTheCaller)
{
    DiagramRig rig;
    // A text type column lets row b hold 'x', which is not a kind number.
    rig.sql("ALTER TABLE main MODIFY `type` VARCHAR(20)");
    const int a = rig.addRow("vivod, slot, type, name", "1, 1, '0', 'A'");
    const int b = rig.addRow("vivod, slot, type, name", "1, 2, 'x', 'B'");
    const int c = rig.addRow("vivod, slot, type, name", "1, 3, '0', 'C'");

    // Connection down: nothing is built and the build does not connect.
    rig.objects->createObj_del(12, 20);   // connection down: nothing at all
    EXPECT_FALSE(rig.object(a));
    EXPECT_FALSE(rig.conn.connected());

    rig.conn.connectDb();
    // The DbError from row b leaves the call; row a, built before it, keeps its stored top of 5,
    // and row c is never reached.
    EXPECT_THROW(rig.objects->createObj_nodel(12, 20), DbError);
    ASSERT_TRUE(rig.object(a));
    EXPECT_EQ(rig.db.scalar(QStringLiteral("SELECT `top` FROM main WHERE autoinc = %1").arg(a)).toInt(), 5);
    EXPECT_FALSE(rig.object(b));
    EXPECT_FALSE(rig.object(c));
}
