#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>

class ComponentOwner;
class QColor;
class QRect;
class QVariant;
class DbConnection;
class QSqlQuery;
class QWidget;
class RowColumns;

// Display kinds: the column `type` of `main`. Any other value has no
// display object.
enum DisplayKind {
    dkValueLabel = 0,
    dkLamp = 1,
    dkBar100 = 2,
    dkAlarmLamp = 3,
    dkPump3 = 4,
    dkPump2 = 5,
    dkPump1 = 6,
    dkSetPoint = 7,
    dkPump4 = 9,
};

// The control classes of the display objects. Everything that works on an
// object goes by its class, so lamps of kinds 1 and 3 are alike, and so are
// the pump selectors of all four kinds.
enum class DisplayClass {
    Label,          // QLabel: value labels and set-point captions
    Shape,          // Lamp
    ColorProgress,  // ColorProgress (bars)
    SpinEdit,       // SpinEdit (set-point editors)
    RadioGroup,     // RadioGroup (pump selectors)
};

// A press, move or release on a display object (or on any part of it: the
// text field of a set-point editor, a pump selector's item).
struct ObjectMouseEvent {
    QWidget *sender = nullptr;          // the display object
    Qt::MouseButton button = Qt::NoButton;   // none for a move
    Qt::KeyboardModifiers modifiers;
    Qt::MouseButtons buttons;           // held, the one just pressed included
    QPoint pos;                         // in the sender's own coordinates
};

using ObjectMouseHandler = std::function<void(const ObjectMouseEvent &)>;

struct ObjectMouseHandlers {
    ObjectMouseHandler down;
    ObjectMouseHandler move;
    ObjectMouseHandler up;
};

// The handlers every build attaches, by control class.
struct DisplayHandlers {
    ObjectMouseHandlers label;           // MyLabelMouse...
    ObjectMouseHandlers shape;           // MyShapeMouse...
    ObjectMouseHandlers colorProgress;   // MyColorProgressMouse...
    ObjectMouseHandlers spinEdit;        // MySpinEditMouse...
    ObjectMouseHandlers radioGroup;      // MyRadioGroupMouse...
    // Value changes, also those the program makes.
    std::function<void(QObject *)> spinEditChange;              // MySpinEditChange
    std::function<void(QObject *)> radioGroupSelectionChanged;  // MyRadioGroupSelectionChanged
    // While this answers true (the diagram is being edited), the mouse on an
    // object reaches its handler only: the control itself does not react,
    // so a set-point editor takes no step and a pump selector no choice
    // from a drag, a resize click or a delete click.
    std::function<bool()> holdsMouse;

    const ObjectMouseHandlers &mouse(DisplayClass c) const;
};

// One row of `main` as the builders read it. Numbers are whole numbers, a
// half to the even one, NULL as 0; the name NULL as the empty text.
struct DisplayRow {
    QString autoinc;
    QString name;
    int type = 0;
    int top = 0;
    int left = 0;
    int height = 0;
    int width = 0;
    int fontsize = 0;
    int color0 = 0;
    int color1 = 0;
    int min = 0;
    int max = 0;

    // Reads the current row of a query over `main`. Throws DbError.
    static DisplayRow read(const QSqlQuery &query, const RowColumns &columns);
};

// Writes the layout columns of one row of `main`, by its key, as its
// object's class has them: a label its top, left and font size; a lamp its
// top, left, width and height; a bar, set-point editor or pump selector all
// five. One statement; throws DbError.
void storeLayout(DbConnection &db, const QVariant &key, DisplayClass cls, const QRect &geometry, int fontSize);

// Sets the colour of a control's text (label, title, items, field); a
// colour it already has changes nothing.
void setFontColor(QWidget *w, const QColor &color);

// The display objects on the diagram panel: their making from the rows of
// `main` and the relay of mouse events to their handlers. Objects are named
// "l" + `autoinc` (a set-point editor's caption "c" + `autoinc`), owned by
// the form's ComponentOwner and drawn on the panel above what was there.
class DisplayObjects : public QObject
{
    Q_OBJECT
public:
    DisplayObjects(DbConnection &db, QWidget *panel, ComponentOwner &owner, DisplayHandlers handlers,
                   QObject *parent = nullptr);

    // The build from the stored layout (createObj_izBase): every shown row
    // without an object gets one, at its stored position and size, with the
    // looks of its kind; value labels, lamps and bars shown, set-point
    // editors (with their captions) and pump selectors hidden. Rows that
    // have an object are left as they are. Does nothing while the
    // connection is closed; any failure ends it silently, keeping what it
    // made before.
    //
    // A caption left on the panel by a released editor is released when
    // the row's new editor gets its caption: each editor has one caption,
    // beside it.
    void createObj_izBase();

    // The builds at the default layout, a diagonal stair from the panel's
    // top left corner: the n-th object laid out stands at (5n, 5n), sized
    // from the font size F and the size unit R, and that layout is written
    // into its row. "Создать" (createObj_nodel) makes objects only for the
    // rows that have none, and only those rows take a step; "Пересоздать"
    // (createObj_del) releases every shown row's object and makes it anew,
    // every row walked taking a step, also one of a kind without an object.
    // Unlike the build from the stored layout: value labels get the row's
    // tool tip, bars keep the control's own colours with black text,
    // set-point editors and pump selectors are shown, and no caption is
    // made. Do nothing while the connection is closed. Trap nothing: a
    // failure ends the build, keeping what it made and wrote before.
    void createObj_nodel(int fontSize, int radius);
    void createObj_del(int fontSize, int radius);

    // Takes a display object off the diagram (anything else is left alone):
    // hidden at once, nameless (no lookup finds it), no longer a display
    // object (no handler hears of it again), and destroyed once control is
    // back in the event loop, so that an object can be released from inside
    // its own mouse event.
    static void release(QObject *object);

    // The object of a row ("l" + autoinc) or its caption ("c" + autoinc).
    QObject *object(const QString &autoinc) const;
    QObject *caption(const QString &autoinc) const;

    // The class of a display object, as the builders recorded it; false for
    // anything else.
    static bool classOf(const QObject *object, DisplayClass *cls);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The default layout of one new object: left and top, font size, size
    // unit.
    struct DefaultLayout {
        int at = 0;
        int fontSize = 0;
        int radius = 0;
    };

    // Makes the object of one row, at its stored layout (no default) or at
    // the default one; null for a kind without an object.
    QWidget *make(const DisplayRow &row, const DefaultLayout *layout);
    void buildAtDefaultLayout(bool recreate, int fontSize, int radius);
    void makeCaption(const DisplayRow &row, QWidget *editor);
    // Names, owns and wires a new object.
    void adopt(QWidget *object, const QString &name, DisplayClass cls);

    DbConnection &db_;
    QWidget *panel_;
    ComponentOwner &owner_;
    DisplayHandlers handlers_;
};
