#pragma once

#include <functional>

class ComponentOwner;
class DbConnection;
struct ObjectMouseEvent;

// The diagram editor: in edit mode a press on a display object starts a
// drag (and with Ctrl or Shift held steps its size or font size by one), a
// move drags it with the pointer, a release ends the drag; in delete mode a
// release takes the object off the diagram. "Стереть" (Obj_del) takes every
// row's object off; "Сохранить координаты" (saveCordObj) writes the objects'
// positions and sizes into their rows. Nothing else reaches `main`.
//
// The editor holds no object between events: each handler works on the
// object its event names, and an object taken off the diagram is no display
// object any more, so an event still on its way to it changes nothing.
class DiagramEditor
{
public:
    // The two modes are read at every event.
    DiagramEditor(DbConnection &db, ComponentOwner &owner, std::function<bool()> editMode,
                  std::function<bool()> deleteMode);

    // The mouse handlers of all five control classes. They drop every
    // failure silently.
    void mouseDown(const ObjectMouseEvent &e);
    void mouseMove(const ObjectMouseEvent &e);
    void mouseUp(const ObjectMouseEvent &e);

    // Erase: the object of every row of `main`, shown or not, taken off the
    // diagram; `main` unchanged. Does nothing while the connection is closed;
    // traps nothing.
    void Obj_del();
    // Save: each shown row's layout columns from its object (a label: top,
    // left, font size; a lamp: top, left, width, height; the others all
    // five), each row written at once; then "Done!". Rows without an object
    // keep what they hold. Does nothing while the connection is closed;
    // traps nothing, so a failure leaves the rows before it written and
    // shows no "Done!".
    void saveCordObj();

    // The drag state, one for the whole diagram.
    bool dragActive() const { return dragActive_; }
    int dragStartX() const { return dragStartX_; }
    int dragStartY() const { return dragStartY_; }

private:
    void press(const ObjectMouseEvent &e);

    DbConnection &db_;
    ComponentOwner &owner_;
    std::function<bool()> editMode_;
    std::function<bool()> deleteMode_;
    bool dragActive_ = false;
    int dragStartX_ = 0;
    int dragStartY_ = 0;
};
