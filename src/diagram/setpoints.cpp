#include "diagram/setpoints.h"

#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>

#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

// The display object of a row, by name, and its class; null for none.
QWidget *displayObject(const ComponentOwner &owner, QChar prefix, const QString &autoinc, DisplayClass *cls)
{
    QObject *o = owner.find(prefix + autoinc);
    return DisplayObjects::classOf(o, cls) ? qobject_cast<QWidget *>(o) : nullptr;
}

void setCaptionVisible(const ComponentOwner &owner, const QString &autoinc, bool visible)
{
    DisplayClass cls;
    QWidget *caption = displayObject(owner, QLatin1Char('c'), autoinc, &cls);
    if (caption && cls == DisplayClass::Label)
        caption->setVisible(visible);
}

// Calls `act` on the set-point editor or pump selector of each row the query
// returns, the query standing on that row; rows with no such object are passed.
template <class Act>
void forEachSetPointObject(const ComponentOwner &owner, QSqlQuery &q, Act act)
{
    const int keyAt = RowColumns(q.record())[QStringLiteral("autoinc")];
    while (q.next()) {
        const QString autoinc = readText(q.value(keyAt));
        DisplayClass cls;
        QWidget *object = displayObject(owner, QLatin1Char('l'), autoinc, &cls);
        if (object && (cls == DisplayClass::SpinEdit || cls == DisplayClass::RadioGroup))
            act(autoinc, cls, object);
    }
}

} // namespace

SetPointControls::SetPointControls(DbConnection &db, ComponentOwner &owner)
    : db_(db)
    , owner_(owner)
{
}

void SetPointControls::showRefOnMnemo()
{
    if (!db_.connected())
        return;
    try {
        QSqlQuery q = db_.exec(QStringLiteral(
            "Select * From main Where main.vivod=1 and ( (main.type=7) or (main.type=6) or (main.type=5) or "
            "(main.type=4) or (main.type=9) ) Order BY main.slot"));
        const int refAt = RowColumns(q.record())[QStringLiteral("ref")];
        forEachSetPointObject(owner_, q, [&](const QString &autoinc, DisplayClass cls, QWidget *object) {
            object->show();
            const int ref = readWhole(q.value(refAt));
            if (cls == DisplayClass::SpinEdit) {
                // A new value is stored back by the change handler, as the
                // editor's range admits it.
                static_cast<SpinEdit *>(object)->setValue(ref);
                setCaptionVisible(owner_, autoinc, true);
            } else {
                auto *group = static_cast<RadioGroup *>(object);
                if (ref >= 0 && ref < group->itemCount())
                    group->setItemIndex(ref);
            }
        });
    } catch (...) {
        // Dropped: the rows before keep what was done to them.
    }
}

void SetPointControls::hideRefOnMnemo()
{
    if (!db_.connected())
        return;
    try {
        QSqlQuery q = db_.exec(QStringLiteral("Select * From main Where main.vivod=1 Order BY main.slot"));
        forEachSetPointObject(owner_, q, [&](const QString &autoinc, DisplayClass cls, QWidget *object) {
            object->hide();
            if (cls == DisplayClass::SpinEdit)
                setCaptionVisible(owner_, autoinc, false);
        });
    } catch (...) {
    }
}

void SetPointControls::MySpinEditChange(QObject *sender)
{
    if (auto *spin = qobject_cast<SpinEdit *>(sender))
        storeRef(spin, spin->value());
}

void SetPointControls::MyRadioGroupSelectionChanged(QObject *sender)
{
    if (auto *group = qobject_cast<RadioGroup *>(sender))
        storeRef(group, group->itemIndex());
}

void SetPointControls::storeRef(const QObject *sender, int ref)
{
    if (!db_.connected())
        return;
    try {
        bool whole = false;
        const qlonglong key = sender->objectName().mid(1).toLongLong(&whole);
        if (!whole)
            return;
        QSqlQuery q = db_.exec(QStringLiteral("SELECT autoinc FROM main WHERE autoinc = ?"), {key});
        int rows = 0;
        while (q.next())
            ++rows;
        if (rows != 1)
            return;
        db_.exec(QStringLiteral("UPDATE main SET ref = ? WHERE autoinc = ?"), {ref, key});
    } catch (...) {
        // Dropped: `ref` keeps its old value while the control shows the new.
    }
}
