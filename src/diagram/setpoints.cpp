#include "diagram/setpoints.h"

#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>

#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/rowvalues.h"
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
        const RowColumns c(q.record());
        const int keyAt = c[QStringLiteral("autoinc")];
        const int refAt = c[QStringLiteral("ref")];
        while (q.next()) {
            const QString autoinc = readText(q.value(keyAt));
            DisplayClass cls;
            QWidget *object = displayObject(owner_, QLatin1Char('l'), autoinc, &cls);
            if (!object)
                continue;
            if (cls == DisplayClass::SpinEdit) {
                object->show();
                // A new value is stored back by the change handler, as the
                // editor's range admits it.
                static_cast<SpinEdit *>(object)->setValue(readWhole(q.value(refAt)));
                setCaptionVisible(owner_, autoinc, true);
            } else if (cls == DisplayClass::RadioGroup) {
                object->show();
                auto *group = static_cast<RadioGroup *>(object);
                const int ref = readWhole(q.value(refAt));
                if (ref >= 0 && ref < group->itemCount())
                    group->setItemIndex(ref);
            }
        }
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
        const int keyAt = RowColumns(q.record())[QStringLiteral("autoinc")];
        while (q.next()) {
            const QString autoinc = readText(q.value(keyAt));
            DisplayClass cls;
            QWidget *object = displayObject(owner_, QLatin1Char('l'), autoinc, &cls);
            if (!object)
                continue;
            if (cls == DisplayClass::SpinEdit) {
                object->hide();
                setCaptionVisible(owner_, autoinc, false);
            } else if (cls == DisplayClass::RadioGroup) {
                object->hide();
            }
        }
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
