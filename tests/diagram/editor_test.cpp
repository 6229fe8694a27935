// The diagram editor: size steps, drag, delete mode, erase and save.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>

#include "diagram_rig.h"
#include "services/dialogs.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

// `ref` carries each set-point control's stored value. The spin's 5 and the pump's 1 show up as
// its value and its chosen item.
const QString kCols =
    QStringLiteral("formula, vivod, slot, type, name, `left`, `top`, width, height, fontsize, ref, min, max");

// One object of each control class, set-point controls shown.
struct EditorRig : DiagramRig {
    // Builds the five objects and shows the set-point controls. The change list is cleared so that
    // each test sees only the changes it causes.
    EditorRig()
    {
        // The label's width and height are 0 because a label takes its size from its text.
        label = addRow(kCols, "'X', 1, 1, 0, 'Т', 10, 10, 0, 0, 10, 0, 0, 0");
        lamp = addRow(kCols, "'X', 1, 2, 1, 'L', 10, 60, 30, 30, 10, 0, 0, 0");
        bar = addRow(kCols, "'X', 1, 3, 2, 'B', 10, 110, 100, 30, 10, 0, 0, 0");
        spin = addRow(kCols, "'X', 1, 4, 7, 'S', 200, 10, 120, 40, 10, 5, 0, 10");
        pump = addRow(kCols, "'X', 1, 5, 5, 'P', 200, 110, 150, 150, 10, 1, 0, 0");
        conn.connectDb();
        objects->createObj_izBase();
        setPoints->showRefOnMnemo();
        changes.clear();
        form.show();
        // Captures the message saveCordObj reports. The destructor removes the handler so it does
        // not outlive the rig.
        dialogs::setInformHandler([this](const QString &text) { informed << text; });
    }
    ~EditorRig() { dialogs::setInformHandler(nullptr); }

    QString layoutOf(int key) const
    {
        // Rows come back with their fields joined by '|', for example "200|10|120|40|10".
        return db.rows(QStringLiteral("SELECT `left`, `top`, width, height, fontsize FROM main WHERE autoinc = %1").arg(key)).value(0);
    }

    int label = 0, lamp = 0, bar = 0, spin = 0, pump = 0;
    QStringList informed;
};

// Compares width, height and font size together. PrintTo makes gtest print a failure as "WxH font
// F".
struct Size {
    int w = 0, h = 0, font = 0;
    bool operator==(const Size &o) const { return w == o.w && h == o.h && font == o.font; }
};

void PrintTo(const Size &s, std::ostream *os)
{
    *os << s.w << "x" << s.h << " font " << s.font;
}

Size sizeOf(QWidget *w)
{
    return {w->width(), w->height(), w->font().pointSize()};
}

// Press and release at the same point with the same button and keys, so no drag moves the object.
void click(QWidget *w, Qt::MouseButton button, Qt::KeyboardModifiers mods)
{
    sendMouse(w, QPoint(2, 2), QEvent::MouseButtonPress, button, mods);
    sendMouse(w, QPoint(2, 2), QEvent::MouseButtonRelease, button, mods);
}

} // namespace

// Ctrl changes width, Shift changes height, and both together also change the font; the left
// button grows, the right one shrinks. A lamp steps width and height together and never its font.
// A label steps only its font, and only with Ctrl. For example, the bar at 100x30 font 10 becomes
// 101x31 font 11 with Ctrl+Shift and the left button.
TEST(DiagramEditor, SizeStepsByClassAndKeys)
{
    EditorRig rig;
    rig.editMode = true;
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, none = Qt::NoModifier;
    struct Case {
        Qt::KeyboardModifiers keys;
        Qt::MouseButton button;
        int labelFont;
        Size lamp;    // change of width, height, font
        Size other;   // bar, set-point editor, pump selector
    };
    const Case cases[] = {
        {none, Qt::LeftButton, 0, {0, 0, 0}, {0, 0, 0}},
        {none, Qt::RightButton, 0, {0, 0, 0}, {0, 0, 0}},
        {ctrl, Qt::LeftButton, +1, {+1, +1, 0}, {+1, 0, 0}},
        {ctrl, Qt::RightButton, -1, {-1, -1, 0}, {-1, 0, 0}},
        {shift, Qt::LeftButton, 0, {0, 0, 0}, {0, +1, 0}},
        {shift, Qt::RightButton, 0, {0, 0, 0}, {0, -1, 0}},
        {ctrl | shift, Qt::LeftButton, +1, {+1, +1, 0}, {+1, +1, +1}},
        {ctrl | shift, Qt::RightButton, -1, {-1, -1, 0}, {-1, -1, -1}},
    };
    // The cases run one after another on the same objects, so each step is measured from the size
    // left by the previous ones.
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "keys " << int(c.keys) << " button " << int(c.button));
        auto *label = rig.object<QLabel>(rig.label);
        const int font = label->font().pointSize();
        click(label, c.button, c.keys);
        EXPECT_EQ(label->font().pointSize(), font + c.labelFont);
        // After a font step the label resizes to its new text size.
        EXPECT_EQ(label->size(), label->sizeHint());   // a label follows its text

        for (int key : {rig.lamp, rig.bar, rig.spin, rig.pump}) {
            QWidget *o = rig.object(key);
            const Size before = sizeOf(o);
            const Size step = key == rig.lamp ? c.lamp : c.other;
            click(o, c.button, c.keys);
            EXPECT_EQ(sizeOf(o), (Size{before.w + step.w, before.h + step.h, before.font + step.font})) << o->objectName().toStdString();
        }
    }
    // Only the steps changed the objects: no drag, no value, no choice.
    EXPECT_EQ(rig.object(rig.bar)->pos(), QPoint(10, 110));
    // Clicks in edit mode neither step the value nor choose an item.
    EXPECT_EQ(rig.object<SpinEdit>(rig.spin)->value(), 5);
    EXPECT_EQ(rig.object<RadioGroup>(rig.pump)->itemIndex(), 1);
}

// Outside edit mode, a press with both keys followed by a move neither resizes nor drags. A click
// on an item chooses it, and the set-point handler stores it in `ref`.
TEST(DiagramEditor, PressOutsideEditModeDoesNothing)
{
    EditorRig rig;
    QWidget *bar = rig.object(rig.bar);
    const QRect before = bar->geometry();
    sendMouse(bar, QPoint(5, 5), QEvent::MouseButtonPress, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    sendMouse(bar, QPoint(40, 20), QEvent::MouseMove);
    EXPECT_EQ(bar->geometry(), before);
    EXPECT_FALSE(rig.editor->dragActive());
    // Outside the editor the controls answer the operator as usual.
    QRadioButton *item = rig.object<RadioGroup>(rig.pump)->button(2);
    sendMouse(item, QPoint(3, 3));
    sendMouse(item, QPoint(3, 3), QEvent::MouseButtonRelease);
    EXPECT_EQ(rig.db.scalar(QStringLiteral("SELECT ref FROM main WHERE autoinc = %1").arg(rig.pump)).toInt(), 2);
}

TEST(DiagramEditor, DragKeepsThePressedPointUnderThePointer)
{
    EditorRig rig;
    rig.editMode = true;
    auto *spin = rig.object<SpinEdit>(rig.spin);
    QLineEdit *field = spin->findChild<QLineEdit *>();
    ASSERT_TRUE(field);
    const QPoint grip(4, 5);   // on the editor's text field
    QPoint pointer = field->mapToGlobal(grip);
    sendMouse(field, grip);
    EXPECT_TRUE(rig.editor->dragActive());
    // The grip is stored in the spin's coordinates, not the field's, so it is offset by the
    // field's place inside the spin.
    EXPECT_EQ(QPoint(rig.editor->dragStartX(), rig.editor->dragStartY()), field->mapTo(spin, grip));
    // The travels include negative steps and a long one to the right. The object follows the
    // pointer exactly each time, keeping the grip under it.
    for (QPoint travel : {QPoint(20, 10), QPoint(-7, 30), QPoint(300, -15)}) {
        const QPoint start = spin->pos();
        pointer += travel;
        sendMouse(field, field->mapFromGlobal(pointer), QEvent::MouseMove);
        EXPECT_EQ(spin->pos(), start + travel);
        EXPECT_EQ(field->mapToGlobal(grip), pointer);
    }
    // The release ends the drag; a later move without a press leaves the object where it was
    // dropped.
    sendMouse(field, field->mapFromGlobal(pointer), QEvent::MouseButtonRelease);
    EXPECT_FALSE(rig.editor->dragActive());
    const QPoint dropped = spin->pos();
    sendMouse(field, QPoint(50, 50), QEvent::MouseMove);
    EXPECT_EQ(spin->pos(), dropped);

    // A press on a pump selector's item drags the selector and chooses nothing.
    auto *pump = rig.object<RadioGroup>(rig.pump);
    QRadioButton *item = pump->button(2);
    sendMouse(item, QPoint(3, 3));
    sendMouse(item, QPoint(13, 3), QEvent::MouseMove);
    sendMouse(item, QPoint(13, 3), QEvent::MouseButtonRelease);
    // The selector moves by the pointer's 10 px from x 200, and the press on item 2 chooses
    // nothing.
    EXPECT_EQ(pump->pos(), QPoint(210, 110));
    EXPECT_EQ(pump->itemIndex(), 1);
    EXPECT_EQ(spin->value(), 5);
    EXPECT_TRUE(rig.changes.isEmpty());
    EXPECT_EQ(rig.layoutOf(rig.spin), "200|10|120|40|10");   // nothing stored before a save
}

// In delete mode a press does not drag. The release hides the object and takes it off the owner at
// once; the widget itself is deleted later. The row in `main` is untouched.
TEST(DiagramEditor, DeleteModeRemovesTheObjectButNotItsRow)
{
    EditorRig rig;
    rig.deleteMode = true;
    const QString rowsBefore = rig.db.rows("SELECT * FROM main").join('\n');
    QPointer<QWidget> label = rig.object(rig.label);
    sendMouse(label, QPoint(2, 2));
    EXPECT_EQ(label->pos(), QPoint(10, 10));   // no drag outside edit mode
    sendMouse(label, QPoint(2, 2), QEvent::MouseButtonRelease);
    ASSERT_TRUE(label);   // destroyed only once back in the event loop
    EXPECT_TRUE(label->isHidden());
    // The lookup fails right away, though the widget is still alive.
    EXPECT_FALSE(rig.object(rig.label));

    // In the middle of a drag: the set-point editor goes on its release; the
    // events still on their way to it, the value display and the show pass
    // leave it alone.
    rig.editMode = true;
    // Both modes are on: the press and move drag the spin, and the release deletes it.
    QPointer<SpinEdit> spin = rig.object<SpinEdit>(rig.spin);
    sendMouse(spin, QPoint(5, 5));
    sendMouse(spin, QPoint(15, 5), QEvent::MouseMove);
    sendMouse(spin, QPoint(15, 5), QEvent::MouseButtonRelease);
    ASSERT_TRUE(spin);
    const QRect dropped = spin->geometry();
    rig.mouse.clear();
    sendMouse(spin, QPoint(40, 40), QEvent::MouseMove);
    sendMouse(spin, QPoint(40, 40), QEvent::MouseButtonRelease);
    // Events sent after that release reach no handler.
    EXPECT_TRUE(rig.mouse.isEmpty());
    // A value pass, a set-point show and a programmatic value change must neither show, move nor
    // report the doomed editor.
    rig.loadVariables();
    rig.display->BitBtn5Click(true);
    rig.setPoints->showRefOnMnemo();
    spin->setValue(9);
    EXPECT_EQ(spin->geometry(), dropped);
    EXPECT_TRUE(spin->isHidden());
    EXPECT_TRUE(rig.changes.isEmpty());

    // Runs the deferred deletions, after which both QPointers are null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(label);
    EXPECT_FALSE(spin);
    EXPECT_TRUE(rig.owner->find(QStringLiteral("c%1").arg(rig.spin)));   // the caption stays
    EXPECT_EQ(rig.db.rows("SELECT * FROM main").join('\n'), rowsBefore);
}

// Two Ctrl clicks raise the label's font from 10 to 12, and a drag of (190, 140) moves it from
// (10, 10) to (200, 150). The lamp shrinks to 29x29, and the bar grows to 101x31 with font 11. The
// deleted pump keeps its stored row.
TEST(DiagramEditor, SaveWritesTheLayoutAndTheNextBuildUsesIt)
{
    EditorRig rig;
    rig.editMode = true;
    auto *label = rig.object<QLabel>(rig.label);
    click(label, Qt::LeftButton, Qt::ControlModifier);
    click(label, Qt::LeftButton, Qt::ControlModifier);
    // Pressed at (1,1) and released at (191,141): a travel of (190, 140).
    sendMouse(label, QPoint(1, 1));
    sendMouse(label, QPoint(191, 141), QEvent::MouseMove);
    sendMouse(label, QPoint(191, 141), QEvent::MouseButtonRelease);
    click(rig.object(rig.lamp), Qt::RightButton, Qt::ControlModifier);
    click(rig.object(rig.bar), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    // A deleted object's row keeps its layout.
    rig.deleteMode = true;
    click(rig.object(rig.pump), Qt::LeftButton, Qt::NoModifier);
    const QString pumpLayout = rig.layoutOf(rig.pump);

    rig.editor->saveCordObj();
    EXPECT_EQ(rig.informed, QStringList{"Done!"});
    const QWidget *spin = rig.object(rig.spin);
    EXPECT_EQ(rig.layoutOf(rig.label), QStringLiteral("200|150|0|0|12"));   // only top, left, font size
    EXPECT_EQ(rig.layoutOf(rig.lamp), QStringLiteral("10|60|29|29|10"));
    EXPECT_EQ(rig.layoutOf(rig.bar), QStringLiteral("10|110|101|31|11"));
    // The spin's stored size is whatever it has now, since it may have grown beyond 120x40.
    EXPECT_EQ(rig.layoutOf(rig.spin), QStringLiteral("200|10|%1|%2|10").arg(spin->width()).arg(spin->height()));
    EXPECT_EQ(rig.layoutOf(rig.pump), pumpLayout);

    // After an erase and the deferred deletions, a rebuild places the label from the saved layout.
    rig.editor->Obj_del();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    rig.objects->createObj_izBase();
    ASSERT_TRUE(rig.object<QLabel>(rig.label));
    EXPECT_EQ(rig.object(rig.label)->pos(), QPoint(200, 150));
    EXPECT_EQ(rig.object(rig.label)->font().pointSize(), 12);
}

// The erase removes the object of every row it reads, including the bar whose row was switched to
// vivod 0 after its object was built. The caption stays. No row changes and nothing is reported.
TEST(DiagramEditor, EraseRemovesEveryRowsObjectAndChangesNoRow)
{
    EditorRig rig;
    rig.sql(QStringLiteral("UPDATE main SET vivod = 0 WHERE autoinc = %1").arg(rig.bar));   // still on the screen
    const QString rowsBefore = rig.db.rows("SELECT * FROM main").join('\n');
    rig.editor->Obj_del();
    for (int key : {rig.label, rig.lamp, rig.bar, rig.spin, rig.pump})
        EXPECT_FALSE(rig.object(key)) << key;
    EXPECT_TRUE(rig.owner->find(QStringLiteral("c%1").arg(rig.spin)));
    EXPECT_EQ(rig.db.rows("SELECT * FROM main").join('\n'), rowsBefore);
    EXPECT_TRUE(rig.informed.isEmpty());
}

// With the connection down, the lamp's resize is not stored, the erase leaves the lamp, nothing is
// reported, and neither call reconnects.
TEST(DiagramEditor, SaveAndEraseWithTheConnectionDownDoNothing)
{
    EditorRig rig;
    rig.editMode = true;
    click(rig.object(rig.lamp), Qt::LeftButton, Qt::ControlModifier);
    const QString rowsBefore = rig.db.rows("SELECT * FROM main").join('\n');
    rig.conn.disconnectDb();
    rig.editor->saveCordObj();
    rig.editor->Obj_del();
    EXPECT_TRUE(rig.informed.isEmpty());
    EXPECT_TRUE(rig.object(rig.lamp));
    EXPECT_EQ(rig.db.rows("SELECT * FROM main").join('\n'), rowsBefore);
    EXPECT_FALSE(rig.conn.connected());
}
