// Display objects: the build from the stored layout, the lookup by name and
// the handlers attached to every object.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>

#include "diagram_rig.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

// The lamp colour expected right after the build; each row sets color0 255 and color1 16711680,
// and the lamp ignores both until a value is shown.
const QColor kGreen(0, 128, 0);

// Maps an object to the kind names in the cases table. Null becomes "none", so a row that gets no
// object matches a "none" case. Anything unmatched becomes "other", which no case expects, so an
// unexpected class fails the comparison.
QString className(QObject *o)
{
    if (!o)
        return QStringLiteral("none");
    if (qobject_cast<SpinEdit *>(o))
        return QStringLiteral("spin");
    if (qobject_cast<RadioGroup *>(o))
        return QStringLiteral("radio");
    if (qobject_cast<Lamp *>(o))
        return QStringLiteral("lamp");
    if (qobject_cast<ColorProgress *>(o))
        return QStringLiteral("bar");
    if (qobject_cast<QLabel *>(o))
        return QStringLiteral("label");
    return QStringLiteral("other");
}

} // namespace

// Builds one row per case. For each object it checks the class, parent, stacking over Image1,
// visibility, bold font, position, tooltip and the look of its kind. The last loop checks the
// order in which the owner holds the objects.
TEST(DisplayObjects, EachKindGetsItsControlAndLook)
{
    DiagramRig rig;
    // The backticks keep `left` from being read as the SQL keyword; `top` is quoted the same way.
    const QString cols = QStringLiteral("vivod, slot, type, name, `left`, `top`, width, height, fontsize, color0, color1, min, max");
    struct Case {
        int type;
        const char *cls;
        bool shown;
        // Used only by the radio kinds: the expected number of items, first "Выкл" and then
        // numbers up to items-1.
        int items;   // pump selectors
        // Filled in by the insert loop with the row's autoinc, which also names the object
        // "l<key>" and a caption "c<key>".
        int key = 0;
    };
    // Types 8, 10 and -1 build nothing. Only types 0-3 start shown; set-point editors and pump
    // selectors start hidden. Type 0 appears twice to check that two labels coexist.
    Case cases[] = {
        {0, "label", true, 0},  {1, "lamp", true, 0},  {2, "bar", true, 0},   {3, "lamp", true, 0},
        {4, "radio", false, 4}, {5, "radio", false, 3}, {6, "radio", false, 2}, {7, "spin", false, 0},
        {8, "none", false, 0},  {9, "radio", false, 5}, {10, "none", false, 0}, {-1, "none", false, 0},
        {0, "label", true, 0},
    };
    // Inserted against `slot` order, so the build has to sort them.
    for (int i = int(std::size(cases)) - 1; i >= 0; --i) {
        // Case i gets slot i+1, name N<i+1>, left 10+40*i and top 5+30*i. For example, case 2 (the
        // bar) gets slot 3 and lands at (90, 65).
        Case &c = cases[i];
        c.key = rig.addRow(cols, QStringLiteral("1, %1, %2, 'N%1', %3, %4, 30, 20, 9, 255, 16711680, -5, 50")
                                     .arg(i + 1).arg(c.type).arg(10 + 40 * i).arg(5 + 30 * i));
    }
    // This row is not in the cases. If it were built, its "l" name would appear in `owned` but not
    // in `made`, and the final comparison would fail.
    rig.addRow(cols, QStringLiteral("0, 0, 0, 'hidden row', 1, 1, 1, 1, 1, 0, 0, 0, 0"));   // vivod 0
    // The build needs an open connection; ClosedConnectionMakesNothingAndStaysClosed shows that it
    // opens none itself.
    rig.conn.connectDb();
    rig.objects->createObj_izBase();

    // Collects names in cases order, which is `slot` order, with each set-point caption right
    // after its editor, to compare with the owner's list at the end.
    QStringList made;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const Case &c = cases[i];
        SCOPED_TRACE(QStringLiteral("type %1").arg(c.type).toStdString());
        QWidget *o = rig.object(c.key);
        EXPECT_EQ(className(o), QLatin1String(c.cls));
        if (!o)
            continue;
        made << o->objectName();
        const QString name = QStringLiteral("l%1").arg(c.key);
        EXPECT_EQ(o->parentWidget(), rig.panel);
        // Later siblings paint on top in Qt, so each object must be created after Image1 to be
        // drawn over the background.
        EXPECT_GT(rig.panel->children().indexOf(o), rig.panel->children().indexOf(rig.image));
        EXPECT_EQ(!o->isHidden(), c.shown);
        // Bold holds for every kind, whatever the row says.
        EXPECT_TRUE(o->font().bold());
        EXPECT_EQ(o->pos(), QPoint(10 + 40 * i, 5 + 30 * i));
        if (c.type == 0) {
            auto *label = qobject_cast<QLabel *>(o);
            // The build writes only the name and "="; the value is appended later by the value
            // display.
            EXPECT_EQ(label->text(), QStringLiteral("N%1=").arg(i + 1));
            EXPECT_EQ(label->toolTip(), name);
            EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(255, 0, 0));
            EXPECT_EQ(label->font().pointSize(), 9);
            // A label takes the size of its text and ignores the row's 30x20.
            EXPECT_EQ(label->size(), label->sizeHint());
            continue;
        }
        // Every other kind gets the tooltip "l<key> - <name>".
        EXPECT_EQ(o->toolTip(), QStringLiteral("%1 - N%2").arg(name).arg(i + 1));
        if (auto *lamp = qobject_cast<Lamp *>(o)) {
            EXPECT_EQ(lamp->size(), QSize(30, 20));
            EXPECT_EQ(lamp->brushColor(), kGreen);
            EXPECT_EQ(lamp->penColor(), kGreen);
        } else if (auto *bar = qobject_cast<ColorProgress *>(o)) {
            EXPECT_EQ(bar->size(), QSize(30, 20));
            // The bar keeps the range 0..100 whatever the row's min -5 and max 50 are.
            EXPECT_EQ(bar->minimum(), 0);
            EXPECT_EQ(bar->maximum(), 100);
            EXPECT_EQ(bar->backColor(), QColor(0, 0, 255));   // color1 0xFF0000: blue
            EXPECT_EQ(bar->foreColor(), QColor(255, 0, 0));   // color0 0x0000FF: red
            // The bar's text colour is fixed yellow and does not come from the row.
            EXPECT_EQ(bar->palette().color(QPalette::WindowText), QColor(255, 255, 0));
        } else if (auto *group = qobject_cast<RadioGroup *>(o)) {
            EXPECT_EQ(group->itemCount(), c.items);
            // Items are "Выкл" and then numbers. With 4 items (type 4) the last one is "3". No
            // item is chosen after the build.
            EXPECT_EQ(group->items().value(0), QStringLiteral("Выкл"));
            EXPECT_EQ(group->items().last(), QString::number(c.items - 1));
            EXPECT_EQ(group->itemIndex(), -1);
            EXPECT_EQ(group->title(), QStringLiteral("N%1").arg(i + 1));
            // The row's width is a lower bound; the group may grow to fit its items.
            EXPECT_GE(group->width(), 30);
        } else if (auto *spin = qobject_cast<SpinEdit *>(o)) {
            // The set-point editor's range comes from the row, unlike the bar's.
            EXPECT_EQ(spin->minimum(), -5);
            EXPECT_EQ(spin->maximum(), 50);
            EXPECT_FALSE(spin->autoSelect());
            EXPECT_GE(spin->width(), 30);   // grows to its content, never shrinks
            auto *caption = qobject_cast<QLabel *>(rig.owner->find(QStringLiteral("c%1").arg(c.key)));
            ASSERT_TRUE(caption);
            EXPECT_EQ(caption->text(), QStringLiteral("=>N%1").arg(i + 1));
            // The caption sits right after the editor on the same top. Case 7's editor starts at x
            // 290, so its caption is at x 290 + width, which is at least 320.
            EXPECT_EQ(caption->pos(), QPoint(spin->x() + spin->width(), spin->y()));
            // The caption stays hidden with its editor until the set-point controls are shown.
            EXPECT_TRUE(caption->isHidden());
            EXPECT_EQ(caption->toolTip(), spin->toolTip());
            EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(0, 0, 255));
            made << caption->objectName();
        }
    }
    // Owned in `slot` order, each caption right after its editor.
    QStringList owned;
    // Only "l" and "c" names are compared; pnlGeneral, Image1 and the form's own name start with
    // neither. Because the rows were inserted in reverse, a match proves the owner holds the
    // objects in `slot` order.
    for (QObject *o : rig.owner->components())
        if (o->objectName().startsWith('l') || o->objectName().startsWith('c'))
            owned << o->objectName();
    EXPECT_EQ(owned, made);
}

// With NULL placement and name, a label lands at (0,0) with the text "=", and a lamp's tooltip
// ends in "- ".
TEST(DisplayObjects, EmptyPlaceAndName)
{
    DiagramRig rig;
    const int label = rig.addRow("vivod, slot, type, name, `left`, `top`", "1, 1, 0, NULL, NULL, NULL");
    const int lamp = rig.addRow("vivod, slot, type, name, width, height", "1, 2, 1, NULL, 10, 10");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    ASSERT_TRUE(rig.object<QLabel>(label) && rig.object(lamp));
    EXPECT_EQ(rig.object(label)->pos(), QPoint(0, 0));
    EXPECT_EQ(rig.object<QLabel>(label)->text(), "=");
    EXPECT_EQ(rig.object(lamp)->toolTip(), QStringLiteral("l%1 - ").arg(lamp));
}

// A rebuild skips any row whose object still exists, and keeps that object's moved position and
// hidden state. A row added since, or one whose object was deleted, gets a fresh object at its
// stored place.
TEST(DisplayObjects, SecondBuildLeavesExistingObjectsAlone)
{
    DiagramRig rig;
    const int first = rig.addRow("vivod, slot, type, `left`, `top`", "1, 1, 0, 10, 10");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    QWidget *label = rig.object(first);
    ASSERT_TRUE(label);
    label->move(200, 200);
    label->hide();
    // Snapshot of the owner's size to prove the second build adds nothing.
    const int owned = rig.owner->count();

    rig.objects->createObj_izBase();
    EXPECT_EQ(rig.owner->count(), owned);
    EXPECT_EQ(rig.object(first), label);
    EXPECT_EQ(label->pos(), QPoint(200, 200));
    EXPECT_TRUE(label->isHidden());

    // A row shown since, and a row whose object was released, get theirs.
    const int later = rig.addRow("vivod, slot, type", "1, 2, 1");
    // Deleting the widget must drop it from the owner; otherwise the lookup below would still find
    // it and the third build would skip the row.
    delete label;
    rig.objects->createObj_izBase();
    ASSERT_TRUE(rig.object(first));
    EXPECT_EQ(rig.object(first)->pos(), QPoint(10, 10));
    EXPECT_TRUE(rig.object<Lamp>(later));
}

// Without connectDb the build adds no component and does not open the connection itself.
TEST(DisplayObjects, ClosedConnectionMakesNothingAndStaysClosed)
{
    DiagramRig rig;
    rig.addRow("vivod, slot, type", "1, 1, 0");
    const int owned = rig.owner->count();
    rig.objects->createObj_izBase();
    EXPECT_EQ(rig.owner->count(), owned);
    EXPECT_FALSE(rig.conn.connected());
}

// `left` is turned into text so that the second row's 'abc' cannot convert. The build stops at
// that row with no exception: the row before keeps its object, and neither the failing row nor the
// one after gets one.
TEST(DisplayObjects, FailingRowEndsTheBuildSilently)
{
    DiagramRig rig;
    rig.sql("ALTER TABLE main MODIFY `left` VARCHAR(20)");
    const int a = rig.addRow("vivod, slot, type, `left`", "1, 1, 0, '5'");
    const int b = rig.addRow("vivod, slot, type, `left`", "1, 2, 0, 'abc'");
    const int c = rig.addRow("vivod, slot, type, `left`", "1, 3, 0, '7'");
    rig.conn.connectDb();
    EXPECT_NO_THROW(rig.objects->createObj_izBase());
    EXPECT_TRUE(rig.object(a));
    EXPECT_FALSE(rig.object(b));
    EXPECT_FALSE(rig.object(c));
}

// Deleting an editor leaves its caption behind. A rebuild must leave exactly one "c<key>", placed
// beside the new editor at its new left.
TEST(DisplayObjects, CaptionLeftByAReleasedEditorIsReplaced)
{
    DiagramRig rig;
    const int key = rig.addRow("vivod, slot, type, name, `left`, `top`, width, height", "1, 1, 7, 'T', 10, 10, 40, 20");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    delete rig.object(key);   // the editor goes, its caption stays
    ASSERT_TRUE(rig.owner->find(QStringLiteral("c%1").arg(key)));

    rig.sql(QStringLiteral("UPDATE main SET `left` = 100 WHERE autoinc = %1").arg(key));
    rig.objects->createObj_izBase();
    // Runs pending deferred deletions, so only live components are counted and searched below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    auto *spin = rig.object<SpinEdit>(key);
    ASSERT_TRUE(spin);
    int captions = 0;
    for (QObject *o : rig.owner->components())
        captions += o->objectName().compare(QStringLiteral("c%1").arg(key), Qt::CaseInsensitive) == 0;
    EXPECT_EQ(captions, 1);
    auto *caption = qobject_cast<QLabel *>(rig.owner->find(QStringLiteral("c%1").arg(key)));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->pos(), QPoint(spin->x() + spin->width(), 10));
    // Only Image1 and the one caption remain as direct QLabel children, so the old caption is gone
    // from Qt's tree as well as from the owner.
    EXPECT_EQ(rig.panel->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 2);   // Image1 and it
}

// Presses, moves and releases on a part of an object, such as the spin's text field or a radio
// button, reach the object's own handler. The position is given in the object's coordinates.
TEST(DisplayObjects, MouseAnywhereOnAnObjectReachesItsHandler)
{
    DiagramRig rig;
    const int spinKey = rig.addRow("vivod, slot, type, `left`, `top`, width, height", "1, 1, 7, 100, 50, 80, 30");
    const int pumpKey = rig.addRow("vivod, slot, type, `left`, `top`, width, height", "1, 2, 4, 300, 50, 80, 30");
    const int labelKey = rig.addRow("vivod, slot, type, name, `left`, `top`", "1, 3, 0, 'T', 10, 300");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    rig.form.show();
    auto *spin = rig.object<SpinEdit>(spinKey);
    auto *pump = rig.object<RadioGroup>(pumpKey);
    ASSERT_TRUE(spin && pump && rig.object(labelKey));
    spin->show();
    pump->show();

    QLineEdit *field = spin->findChild<QLineEdit *>();
    QRadioButton *item = pump->button(2);
    ASSERT_TRUE(field && item);
    const QString s = spin->objectName();
    const QString p = pump->objectName();
    // The record lambda logs e.pos, so the expected points are the child points mapped into the
    // object.
    const QPoint inField = field->mapTo(spin, QPoint(3, 4));
    const QPoint onItem = item->mapTo(pump, QPoint(5, 5));
    // Right of the item's text: the item lets the press go.
    const QPoint besideItem(item->width() - 2, 5);
    // Guarantees that the press lands on the button's empty area, past the width its text needs.
    ASSERT_GT(item->width() - 2, item->sizeHint().width());
    const QPoint beside = item->mapTo(pump, besideItem);

    sendMouse(field, QPoint(3, 4));
    sendMouse(field, QPoint(3, 4), QEvent::MouseMove);
    sendMouse(field, QPoint(3, 4), QEvent::MouseButtonRelease);
    // A right press with Ctrl is recorded like a left one; no move is sent, so no radio-move is
    // expected.
    sendMouse(item, QPoint(5, 5), QEvent::MouseButtonPress, Qt::RightButton, Qt::ControlModifier);
    sendMouse(item, QPoint(5, 5), QEvent::MouseButtonRelease, Qt::RightButton);
    // A press without a release gives one radio-down only.
    sendMouse(item, besideItem);
    sendMouse(rig.object(labelKey), QPoint(2, 3));
    const QStringList expected = {
        QStringLiteral("spin-down %1 %2,%3").arg(s).arg(inField.x()).arg(inField.y()),
        QStringLiteral("spin-move %1 %2,%3").arg(s).arg(inField.x()).arg(inField.y()),
        QStringLiteral("spin-up %1 %2,%3").arg(s).arg(inField.x()).arg(inField.y()),
        QStringLiteral("radio-down %1 %2,%3").arg(p).arg(onItem.x()).arg(onItem.y()),
        QStringLiteral("radio-up %1 %2,%3").arg(p).arg(onItem.x()).arg(onItem.y()),
        QStringLiteral("radio-down %1 %2,%3").arg(p).arg(beside.x()).arg(beside.y()),
        QStringLiteral("label-down l%1 2,3").arg(labelKey),
    };
    // The log holds exactly these seven entries, in order, so no event was reported twice or to
    // the wrong object.
    EXPECT_EQ(rig.mouse, expected);
}

// Program calls and a user click both reach the change handlers. The expected three radio entries
// come from setItemIndex(2), the click on item 1 and setItemIndex(-1); setting the index already
// chosen and an index with no item report nothing.
TEST(DisplayObjects, ValueChangesByProgramAndByUserReachTheirHandlers)
{
    DiagramRig rig;
    const int spinKey = rig.addRow("vivod, slot, type, min, max", "1, 1, 7, 0, 10");
    const int pumpKey = rig.addRow("vivod, slot, type", "1, 2, 5");
    rig.conn.connectDb();
    rig.objects->createObj_izBase();
    auto *spin = rig.object<SpinEdit>(spinKey);
    auto *pump = rig.object<RadioGroup>(pumpKey);
    ASSERT_TRUE(spin && pump);
    // The build sets initial values without firing any change handler.
    EXPECT_TRUE(rig.changes.isEmpty());   // nothing fired while building

    spin->setValue(4);
    pump->setItemIndex(2);
    pump->button(1)->click();
    pump->setItemIndex(1);    // already chosen: no change
    pump->setItemIndex(7);    // no such item: ignored
    pump->setItemIndex(-1);   // no choice shown
    const QString s = QStringLiteral("spin l%1").arg(spinKey);
    const QString p = QStringLiteral("radio l%1").arg(pumpKey);
    EXPECT_EQ(rig.changes, QStringList({s, p, p, p}));
    EXPECT_EQ(pump->itemIndex(), -1);
    for (int i = 0; i < pump->itemCount(); ++i)
        EXPECT_FALSE(pump->button(i)->isChecked());
}

// FindComponentEx takes "Form.Component", ignores case in both parts, and searches the owner's
// list in the order objects were added, not Qt's tree.
TEST(FindComponentEx, FormAndComponentByNameIgnoringCase)
{
    DiagramRig rig(QStringLiteral("FormX"));
    auto *a = new QObject(&rig.form);
    a->setObjectName("l17");
    // b lives under the panel, not the form, yet it is found because it is in the owner's list.
    auto *b = new QObject(rig.panel);   // elsewhere in Qt's tree, added later
    b->setObjectName("L17");
    auto *c = new QObject(&rig.form);
    c->setObjectName("c5");
    rig.owner->add(b);   // added first although made later
    rig.owner->add(a);
    rig.owner->add(c);
    struct Case {
        const char *text;
        QObject *found;
    };
    // An empty component, an empty form name or a third part all give null. pnlGeneral is found
    // because the rig's addDescendants registered it.
    for (const Case &k : {Case{"FormX.l17", b}, Case{"formx.L17", b}, Case{"FORMX.C5", c}, Case{"FormY.l17", nullptr},
                          Case{"FormX.l18", nullptr}, Case{"FormX.", nullptr}, Case{".l17", nullptr},
                          Case{"FormX.l17.x", nullptr}, Case{"FormX.pnlGeneral", rig.panel}}) {
        EXPECT_EQ(FindComponentEx(QString::fromUtf8(k.text)), k.found) << k.text;
    }
    // A text with no dot is an error, not a null result.
    try {
        FindComponentEx(QStringLiteral("FormXl17"));
        ADD_FAILURE() << "no error";
    } catch (const ComponentError &e) {
        EXPECT_STREQ(e.what(), "No valid form name given");
    }

    // The index answers as the walk does through releases and renames.
    delete b;
    // Once b is deleted the owner drops it, and the next match in order is a.
    EXPECT_EQ(FindComponentEx(QStringLiteral("FormX.l17")), a);
    a->setObjectName("x1");
    c->setObjectName("L17");
    auto *d = new QObject(&rig.form);
    d->setObjectName("l17");
    rig.owner->add(d);
    // Renames and deletions must keep the index in step with a plain walk. "X1" finds the renamed
    // a through the case-blind match.
    for (const char *name : {"l17", "x1", "c5", "X1", "pnlGeneral", "Image1"})
        EXPECT_EQ(rig.owner->find(name), rig.owner->walk(name)) << name;
    // c was added before d, so after its rename to "L17" it wins over d.
    EXPECT_EQ(rig.owner->find("l17"), c);
}
