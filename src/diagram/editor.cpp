/*
 * Drags and resizes the diagram's display objects with the mouse, and walks the rows of `main` to
 * clear or save them. The press, move and release handlers share dragActive_ and the press point.
 * The press stores that point, each move shifts the sender so the point stays under the pointer,
 * and the release clears the flag. Each row finds its object under the name 'l' plus its autoinc.
 */
#include "diagram/editor.h"

#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>

#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/dialogs.h"

namespace {

// One point up or down. The toolkit knows no size of 0 points or less, so a
// step there is left out.
void stepFont(QWidget *w, int by)
{
    // pointSize() is -1 for a font set in pixels, so such a font gives 0 or -2 here and is never
    // stepped.
    QFont f = w->font();
    const int size = f.pointSize() + by;
    if (size <= 0)
        return;
    f.setPointSize(size);
    w->setFont(f);
}

void stepSize(QWidget *w, int byWidth, int byHeight)
{
    // resize keeps the widget within its minimum and maximum size, so a step past either limit
    // changes nothing.
    w->resize(w->width() + byWidth, w->height() + byHeight);
}

} // namespace

DiagramEditor::DiagramEditor(DbConnection &db, ComponentOwner &owner, std::function<bool()> editMode,
                             std::function<bool()> deleteMode)
    : db_(db)
    , owner_(owner)
    , editMode_(std::move(editMode))
    , deleteMode_(std::move(deleteMode))
{
}

void DiagramEditor::mouseDown(const ObjectMouseEvent &e)
{
    try {
        press(e);
    } catch (...) {
    }
}

void DiagramEditor::press(const ObjectMouseEvent &e)
{
    DisplayClass cls;
    if (!editMode_() || !DisplayObjects::classOf(e.sender, &cls))
        return;
    // The drag starts on every edit-mode press, with or without keys, so a Ctrl-click both resizes
    // the object and begins a drag.
    dragActive_ = true;
    dragStartX_ = e.pos.x();
    dragStartY_ = e.pos.y();

    // Each rule looks only at its own keys and button, in this order, so
    // one press may fire several of them.
    const bool ctrl = e.modifiers.testFlag(Qt::ControlModifier);
    const bool shift = e.modifiers.testFlag(Qt::ShiftModifier);
    const bool left = e.buttons.testFlag(Qt::LeftButton);
    const bool right = e.buttons.testFlag(Qt::RightButton);
    QWidget *w = e.sender;
    switch (cls) {
    case DisplayClass::Label: {
        if (ctrl && left)
            stepFont(w, +1);
        if (ctrl && right)
            stepFont(w, -1);
        // This runs after both rules and on plain presses too, so any press refits the label to
        // its current text and font.
        static_cast<QLabel *>(w)->adjustSize();   // a label follows its text
        break;
    }
    case DisplayClass::Shape:
        if (ctrl && left)
            stepSize(w, +1, +1);
        if (ctrl && right)
            stepSize(w, -1, -1);
        break;
    case DisplayClass::ColorProgress:
    case DisplayClass::SpinEdit:
    case DisplayClass::RadioGroup:
        if (ctrl && left)
            stepSize(w, +1, 0);
        if (ctrl && right)
            stepSize(w, -1, 0);
        if (shift && left)
            stepSize(w, 0, +1);
        if (shift && right)
            stepSize(w, 0, -1);
        // Ctrl+Shift+left also meets the Ctrl rule and the Shift rule above, so the object gets
        // width +1, then height +1, then font +1.
        if (ctrl && shift && left)
            stepFont(w, +1);
        if (ctrl && shift && right)
            stepFont(w, -1);
        break;
    }
}

void DiagramEditor::mouseMove(const ObjectMouseEvent &e)
{
    try {
        // dragActive_ is one flag for the whole diagram, so the move is applied to whichever
        // display object sends it.
        if (!editMode_() || !dragActive_ || !DisplayObjects::classOf(e.sender, nullptr))
            return;
        // The pressed point stays under the pointer.
        QWidget *w = e.sender;
        // Example: pressed at (10,5) in the object, with the pointer now at (13,5) in it, the
        // object moves 3 to the right.
        w->move(w->x() + e.pos.x() - dragStartX_, w->y() + e.pos.y() - dragStartY_);
    } catch (...) {
    }
}

void DiagramEditor::mouseUp(const ObjectMouseEvent &e)
{
    try {
        if (!DisplayObjects::classOf(e.sender, nullptr))
            return;
        // Both modes can hold at once; then the drag ends and the object is also taken off.
        if (editMode_())
            dragActive_ = false;
        if (deleteMode_())
            DisplayObjects::release(e.sender);
    } catch (...) {
    }
}

void DiagramEditor::Obj_del()
{
    if (!db_.connected())
        return;
    QSqlQuery q = db_.exec(QStringLiteral("Select * From main Order BY main.slot"));
    // RowColumns throws DbError when `autoinc` is absent, and nothing here catches it.
    const int keyAt = RowColumns(q.record())[QStringLiteral("autoinc")];
    while (q.next())
        DisplayObjects::release(owner_.find(QLatin1Char('l') + readText(q.value(keyAt))));
}

void DiagramEditor::saveCordObj()
{
    if (!db_.connected())
        return;
    QSqlQuery q = db_.exec(QStringLiteral("Select * From main Where main.vivod=1 Order BY main.slot"));
    const int keyAt = RowColumns(q.record())[QStringLiteral("autoinc")];
    while (q.next()) {
        QObject *o = owner_.find(QLatin1Char('l') + readText(q.value(keyAt)));
        DisplayClass cls;
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || !DisplayObjects::classOf(w, &cls))
            continue;
        storeLayout(db_, q.value(keyAt), cls, w->geometry(), w->font().pointSize());
    }
    dialogs::inform(QStringLiteral("Done!"));
}
