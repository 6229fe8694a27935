// Set-point controls: the show and hide passes and the write-back of an
// operator's change into `ref`.
#include <gtest/gtest.h>

#include <QRadioButton>

#include "diagram_rig.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

// Columns filled by every addRow call below, in the order of the value lists.
const QString kCols = QStringLiteral("vivod, slot, type, name, ref, min, max, width, height");

QString refOf(const DiagramRig &rig, int key)
{
    // IFNULL turns a NULL ref into the text NULL, so a missing ref and a number both compare as
    // strings.
    return rig.db.scalar(QStringLiteral("SELECT IFNULL(ref, 'NULL') FROM main WHERE autoinc = %1").arg(key)).toString();
}

QWidget *captionOf(const DiagramRig &rig, int key)
{
    // Captions are children of the owner named c followed by the row key; the result is nullptr
    // when the layout made none.
    return qobject_cast<QWidget *>(rig.owner->find(QStringLiteral("c%1").arg(key)));
}

} // namespace

TEST(SetPoints, ShowSetsTheControlsFromRefAndHideHidesThem)
{
    DiagramRig rig;
    const int editor = rig.addRow(kCols, "1, 1, 7, 'A', 55, 0, 100, 60, 20");
    const int nullRef = rig.addRow(kCols, "1, 2, 7, 'B', NULL, 40, 95, 60, 20");
    const int aboveMax = rig.addRow(kCols, "1, 3, 7, 'C', 150, 40, 95, 60, 20");
    const int fullCount = rig.addRow(kCols, "1, 4, 4, 'D', 2, 0, 0, 80, 120");   // 4 items: ref 4 is none
    const int negative = rig.addRow(kCols, "1, 5, 5, 'E', -1, 0, 0, 80, 100");
    const int nullPump = rig.addRow(kCols, "1, 6, 6, 'F', NULL, 0, 0, 80, 80");
    const int fourPumps = rig.addRow(kCols, "1, 7, 9, 'G', 3, 0, 0, 80, 140");
    const int deleted = rig.addRow(kCols, "1, 8, 7, 'H', 5, 0, 10, 60, 20");
    const int label = rig.addRow(kCols, "1, 9, 0, 'I', 5, 0, 10, 60, 20");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();

    auto *pump = rig.object<RadioGroup>(fullCount);
    ASSERT_TRUE(pump);
    // Selecting an item writes its index, 2, into ref; the UPDATE then puts 4 there, past the last
    // of the four items.
    pump->setItemIndex(2);   // stored back as 2
    rig.sql(QStringLiteral("UPDATE main SET ref = 4 WHERE autoinc = %1;").arg(fullCount));
    rig.sql(QStringLiteral("DELETE FROM main WHERE autoinc = %1;").arg(deleted));

    rig.setPoints->showRefOnMnemo();

    struct Case {
        int key;
        int shown;           // the value or item index the control shows
        const char *stored;  // `ref` after the pass
    };
    // Expected: ref 55 is shown as is; NULL shows the minimum 40 and leaves ref NULL; 150 is
    // clamped to the maximum 95, which is written back; ref 4 on a four-item group keeps index 2
    // and leaves ref 4; -1 is kept; a NULL group ref shows item 0 and stores 0.
    for (const Case &c : {Case{editor, 55, "55"}, Case{nullRef, 40, "NULL"}, Case{aboveMax, 95, "95"},
                          Case{fullCount, 2, "4"}, Case{negative, -1, "-1"}, Case{nullPump, 0, "0"},
                          Case{fourPumps, 3, "3"}}) {
        SCOPED_TRACE(c.key);
        QWidget *o = rig.object(c.key);
        ASSERT_TRUE(o);
        EXPECT_FALSE(o->isHidden());
        if (auto *spin = qobject_cast<SpinEdit *>(o)) {
            EXPECT_EQ(spin->value(), c.shown);
            EXPECT_FALSE(captionOf(rig, c.key)->isHidden());
        } else {
            EXPECT_EQ(qobject_cast<RadioGroup *>(o)->itemIndex(), c.shown);
        }
        EXPECT_EQ(refOf(rig, c.key), c.stored);
    }
    // The row deleted after the build has its control and its caption hidden by the show pass.
    EXPECT_TRUE(rig.object(deleted)->isHidden());
    EXPECT_TRUE(captionOf(rig, deleted)->isHidden());
    // Type 0 is no set-point control; neither pass hides it.
    EXPECT_FALSE(rig.object(label)->isHidden());

    rig.setPoints->hideRefOnMnemo();
    for (int key : {editor, nullRef, aboveMax, fullCount, negative, nullPump, fourPumps}) {
        EXPECT_TRUE(rig.object(key)->isHidden()) << key;
        if (QWidget *caption = captionOf(rig, key)) {
            EXPECT_TRUE(caption->isHidden()) << key;
        }
    }
    EXPECT_FALSE(rig.object(label)->isHidden());
    // Hiding keeps the values the controls showed.
    EXPECT_EQ(rig.object<SpinEdit>(editor)->value(), 55);
    EXPECT_EQ(rig.object<RadioGroup>(fourPumps)->itemIndex(), 3);
}

TEST(SetPoints, EditorWithoutCaptionAndReleasedObjects)
{
    DiagramRig rig;
    const int made = rig.addRow(kCols, "1, 1, 7, 'A', 7, 0, 10, 60, 20");
    const int released = rig.addRow(kCols, "1, 2, 5, 'B', 1, 0, 0, 80, 100");
    rig.conn.connectDb();
    // This layout makes no captions, so the editor is handled without one.
    rig.objects->createObj_nodel(10, 20);   // no captions at the default layout
    ASSERT_FALSE(captionOf(rig, made));
    // After release the rig finds no object for the row; the show pass skips it and its ref stays
    // 1.
    DisplayObjects::release(rig.object(released));

    rig.setPoints->showRefOnMnemo();
    EXPECT_EQ(rig.object<SpinEdit>(made)->value(), 7);
    EXPECT_FALSE(rig.object(released));
    rig.setPoints->hideRefOnMnemo();
    EXPECT_TRUE(rig.object(made)->isHidden());
    EXPECT_EQ(refOf(rig, released), "1");
}

TEST(SetPoints, OperatorChangesGoStraightIntoRef)
{
    DiagramRig rig;
    const int editor = rig.addRow(kCols + ", value, datetime", "1, 1, 7, 'A', 5, 0, 10, 60, 20, 3.5, '2024-01-02 03:04:05'");
    const int pump = rig.addRow(kCols, "1, 2, 4, 'B', 0, 0, 0, 80, 120");
    const int gone = rig.addRow(kCols, "1, 3, 7, 'C', 1, 0, 10, 60, 20");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    rig.setPoints->showRefOnMnemo();
    auto *spin = rig.object<SpinEdit>(editor);
    auto *group = rig.object<RadioGroup>(pump);
    ASSERT_TRUE(spin && group);
    const QString others = QStringLiteral("SELECT value, datetime, `min`, `max`, vivod FROM main WHERE autoinc = %1").arg(editor);
    const QStringList before = rig.db.rows(others);

    spin->stepBy(2);
    // Two steps up from 5 give 7, written straight into ref, while the other columns checked stay
    // unchanged.
    EXPECT_EQ(refOf(rig, editor), "7");
    group->button(3)->click();
    EXPECT_EQ(refOf(rig, pump), "3");
    EXPECT_EQ(rig.db.rows(others), before);

    // A row deleted since the build: nothing is written, nothing inserted.
    rig.sql(QStringLiteral("DELETE FROM main WHERE autoinc = %1").arg(gone));
    rig.object<SpinEdit>(gone)->stepBy(1);
    // Three rows were added and one deleted, so two remain: the step neither updated nor
    // re-inserted the gone row.
    EXPECT_EQ(rig.db.scalar("SELECT COUNT(*) FROM main").toInt(), 2);

    // Connection down: the controls change, `ref` does not.
    rig.conn.disconnectDb();
    spin->stepBy(1);
    group->button(1)->click();
    // The spin edit goes on from 7 to 8 on screen while ref keeps 7.
    EXPECT_EQ(spin->value(), 8);
    EXPECT_EQ(refOf(rig, editor), "7");
    EXPECT_EQ(refOf(rig, pump), "3");
    rig.setPoints->hideRefOnMnemo();
    // With the connection down the hide pass leaves the editor visible and does not reconnect.
    EXPECT_FALSE(spin->isHidden());
    EXPECT_FALSE(rig.conn.connected());
}

TEST(SetPoints, FailingRowEndsThePassSilently)
{
    DiagramRig rig;
    // A text column lets a row hold a ref that is not a number.
    rig.sql("ALTER TABLE main MODIFY ref VARCHAR(20)");
    const int a = rig.addRow(kCols, "1, 1, 7, 'A', '3', 0, 10, 60, 20");
    const int b = rig.addRow(kCols, "1, 2, 7, 'B', 'abc', 0, 10, 60, 20");
    const int c = rig.addRow(kCols, "1, 3, 7, 'C', '4', 0, 10, 60, 20");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    // Reading abc ends the pass without an exception: A got 3, B was already shown, and C stays
    // hidden as it was built.
    EXPECT_NO_THROW(rig.setPoints->showRefOnMnemo());
    EXPECT_EQ(rig.object<SpinEdit>(a)->value(), 3);
    EXPECT_FALSE(rig.object(b)->isHidden());   // shown before its `ref` was read
    EXPECT_TRUE(rig.object(c)->isHidden());
}
