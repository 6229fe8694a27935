/*
 * ComponentOwner keeps one set of components in three views: `order_` in the order added,
 * `sequence_` giving each an ever-growing number, and `byName_` mapping case-folded names to lists
 * sorted by that number, so `find` gets the earliest-added match without a walk. `indexedName_`
 * holds the name each entry is filed under; the destroyed and rename handlers use it to find the
 * old entry. FindComponentEx splits "form.component" and asks the owner of the matching top-level
 * window.
 */
#include "diagram/components.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

ComponentOwner::ComponentOwner(QWidget *form)
    : QObject(form)
{
    setObjectName(QStringLiteral("componentOwner"));
}

ComponentOwner *ComponentOwner::of(const QWidget *form)
{
    // Only direct children are searched, and the first owner found is used.
    return form ? form->findChild<ComponentOwner *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void ComponentOwner::add(QObject *component)
{
    // A second add of the same component is ignored, so its place in the order is kept.
    if (!component || sequence_.contains(component))
        return;
    order_.append(component);
    // Numbers are never reused, so a component added later always sorts after one added earlier,
    // even after removals.
    sequence_.insert(component, nextSequence_++);
    insertIntoIndex(component);
    // Removes by the stored name, which is the key the entry sits under, not the object's current
    // name.
    connect(component, &QObject::destroyed, this, [this](QObject *gone) {
        order_.removeOne(gone);
        removeFromIndex(gone, indexedName_.value(gone));
        sequence_.remove(gone);
    });
    // The sequence number is kept across a rename, so a renamed component takes its old place
    // among others of its new name.
    connect(component, &QObject::objectNameChanged, this, [this, component] {
        removeFromIndex(component, indexedName_.value(component));
        insertIntoIndex(component);
    });
}

void ComponentOwner::addDescendants()
{
    auto *form = qobject_cast<QWidget *>(parent());
    if (!form)
        return;
    for (QObject *child : form->findChildren<QObject *>()) {
        const QString name = child->objectName();
        if (child != this && !name.isEmpty() && !name.startsWith(QLatin1String("qt_")))
            add(child);
    }
}

void ComponentOwner::insertIntoIndex(QObject *component)
{
    const QString name = component->objectName();
    indexedName_.insert(component, name);
    if (name.isEmpty())
        return;
    QList<QObject *> &list = byName_[name.toCaseFolded()];
    const quint64 seq = sequence_.value(component);
    // Keeps each name list in adding order: inserting number 5 into a list numbered [2, 7] gives
    // [2, 5, 7]. A rename can move an older component into a list holding newer ones.
    auto at = std::upper_bound(list.begin(), list.end(), seq,
                               [this](quint64 s, QObject *o) { return s < sequence_.value(o); });
    list.insert(at, component);
}

void ComponentOwner::removeFromIndex(QObject *component, const QString &name)
{
    indexedName_.remove(component);
    if (name.isEmpty())
        return;
    const QString key = name.toCaseFolded();
    auto it = byName_.find(key);
    if (it == byName_.end())
        return;
    it->removeOne(component);
    // An emptied list is dropped so the hash holds only names in use.
    if (it->isEmpty())
        byName_.erase(it);
}

QObject *ComponentOwner::find(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    const auto it = byName_.constFind(name.toCaseFolded());
    // The list's first entry is the earliest added of that name.
    return it == byName_.constEnd() || it->isEmpty() ? nullptr : it->first();
}

QObject *ComponentOwner::walk(const QString &name) const
{
    if (name.isEmpty())
        return nullptr;
    for (QObject *component : order_) {
        if (component->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return component;
    }
    return nullptr;
}

QObject *FindComponentEx(const QString &text)
{
    // Splits at the first point only: "Main.Panel.x" gives form "Main" and component "Panel.x".
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    if (point < 0)
        throw ComponentError("No valid form name given");
    const QString formName = text.left(point);
    const QString componentName = text.mid(point + 1);
    for (QWidget *form : QApplication::topLevelWidgets()) {
        if (form->objectName().compare(formName, Qt::CaseInsensitive) != 0)
            continue;
        const ComponentOwner *owner = ComponentOwner::of(form);
        // Only the first form of that name is asked; a miss there returns null without trying
        // other windows.
        return owner ? owner->find(componentName) : nullptr;
    }
    return nullptr;
}
