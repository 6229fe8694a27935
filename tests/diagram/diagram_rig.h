#pragma once

// A diagram on a panel of its own, over a test database of its own: the
// diagram's objects driven without the station's window. The handlers record
// what reaches them, then hand it on to the editor and the set-point
// controls, as the window does.

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <ostream>

#include "diagram/alarms.h"
#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/editor.h"
#include "diagram/rowformulas.h"
#include "diagram/setpoints.h"
#include "diagram/value_display.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "support/mariadb.h"

// A mouse event sent to a widget (an object or a part of it), at a position
// in the widget's own coordinates.
inline void sendMouse(QWidget *target, QPoint pos, QEvent::Type type = QEvent::MouseButtonPress,
                      Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent e(type, QPointF(pos), QPointF(target->mapToGlobal(pos)),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, mods);
    QApplication::sendEvent(target, &e);
}

// Texts in test messages as text.
inline void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

struct DiagramRig {
    explicit DiagramRig(const QString &formName = QStringLiteral("DiagramForm"))
        : conn(QStringLiteral("ZConNizDiagram"), db.settings())
        , peremens(conn, QStringLiteral("ZTperemens"), QStringLiteral("peremens"))
    {
        form.setObjectName(formName);
        form.resize(800, 600);
        panel = new QWidget(&form);
        panel->setObjectName(QStringLiteral("pnlGeneral"));
        panel->setGeometry(0, 0, 800, 600);
        image = new QLabel(panel);
        image->setObjectName(QStringLiteral("Image1"));
        image->setGeometry(0, 0, 800, 600);
        owner = new ComponentOwner(&form);
        owner->addDescendants();

        DisplayHandlers h;
        using Step = void (DiagramEditor::*)(const ObjectMouseEvent &);
        auto record = [this](const char *what, Step step) {
            return [this, what, step](const ObjectMouseEvent &e) {
                mouse << QStringLiteral("%1 %2 %3,%4").arg(QLatin1String(what), e.sender->objectName()).arg(e.pos.x()).arg(e.pos.y());
                (editor.get()->*step)(e);
            };
        };
        auto handlers = [&](const char *down, const char *move, const char *up) {
            return ObjectMouseHandlers{record(down, &DiagramEditor::mouseDown), record(move, &DiagramEditor::mouseMove),
                                       record(up, &DiagramEditor::mouseUp)};
        };
        h.label = handlers("label-down", "label-move", "label-up");
        h.shape = handlers("shape-down", "shape-move", "shape-up");
        h.colorProgress = handlers("bar-down", "bar-move", "bar-up");
        h.spinEdit = handlers("spin-down", "spin-move", "spin-up");
        h.radioGroup = handlers("radio-down", "radio-move", "radio-up");
        h.spinEditChange = [this](QObject *s) {
            changes << QStringLiteral("spin ") + s->objectName();
            setPoints->MySpinEditChange(s);
        };
        h.radioGroupSelectionChanged = [this](QObject *s) {
            changes << QStringLiteral("radio ") + s->objectName();
            setPoints->MyRadioGroupSelectionChanged(s);
        };
        h.holdsMouse = [this] { return editMode || deleteMode; };
        objects = std::make_unique<DisplayObjects>(conn, panel, *owner, std::move(h));
        display = std::make_unique<ValueDisplay>(conn, *owner, formulas);
        alarms = std::make_unique<AlarmEvaluation>(conn, formulas);
        setPoints = std::make_unique<SetPointControls>(conn, *owner);
        editor = std::make_unique<DiagramEditor>(
            conn, *owner, [this] { return editMode; }, [this] { return deleteMode; });
    }

    // One statement on a connection of the test's own (never `conn`).
    void sql(const QString &statement) const { db.scalar(statement); }

    // Adds a row to `main`; returns its autoinc.
    int addRow(const QString &columns, const QString &values) const
    {
        sql(QStringLiteral("INSERT INTO main (%1) VALUES (%2)").arg(columns, values));
        return db.scalar(QStringLiteral("SELECT MAX(autoinc) FROM main")).toInt();
    }

    // Loads the formula variables from `peremens`.
    void loadVariables()
    {
        peremens.open();
        formulas.load(peremens);
    }

    template<class T = QWidget>
    T *object(int autoinc) const
    {
        return qobject_cast<T *>(owner->find(QStringLiteral("l%1").arg(autoinc)));
    }

    TestDatabase db;
    DbConnection conn;
    Dataset peremens;
    QWidget form;
    QWidget *panel = nullptr;
    QLabel *image = nullptr;
    ComponentOwner *owner = nullptr;
    RowFormulas formulas;
    std::unique_ptr<DisplayObjects> objects;
    std::unique_ptr<ValueDisplay> display;
    std::unique_ptr<AlarmEvaluation> alarms;
    std::unique_ptr<SetPointControls> setPoints;
    std::unique_ptr<DiagramEditor> editor;
    bool editMode = false;     // "Редактирование"
    bool deleteMode = false;   // "Удалить"
    QStringList mouse;     // mouse events the handlers received
    QStringList changes;   // value changes the handlers received
};
