#pragma once

// A diagram on a panel of its own, over a test database of its own: the
// diagram's objects driven without the station's window.

#include <QLabel>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <ostream>

#include "diagram/alarms.h"
#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/rowformulas.h"
#include "diagram/value_display.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "support/mariadb.h"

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
        auto record = [this](const char *what) {
            return [this, what](const ObjectMouseEvent &e) {
                mouse << QStringLiteral("%1 %2 %3,%4").arg(QLatin1String(what), e.sender->objectName()).arg(e.pos.x()).arg(e.pos.y());
            };
        };
        h.label = {record("label-down"), record("label-move"), record("label-up")};
        h.shape = {record("shape-down"), record("shape-move"), record("shape-up")};
        h.colorProgress = {record("bar-down"), record("bar-move"), record("bar-up")};
        h.spinEdit = {record("spin-down"), record("spin-move"), record("spin-up")};
        h.radioGroup = {record("radio-down"), record("radio-move"), record("radio-up")};
        h.spinEditChange = [this](QObject *s) { changes << QStringLiteral("spin ") + s->objectName(); };
        h.radioGroupSelectionChanged = [this](QObject *s) { changes << QStringLiteral("radio ") + s->objectName(); };
        objects = std::make_unique<DisplayObjects>(conn, panel, *owner, std::move(h));
        display = std::make_unique<ValueDisplay>(conn, *owner, formulas);
        alarms = std::make_unique<AlarmEvaluation>(conn, formulas);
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
    QStringList mouse;     // mouse events the handlers received
    QStringList changes;   // value changes the handlers received
};
