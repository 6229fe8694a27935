#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <stdexcept>

class QWidget;

// A failure of a component lookup ("No valid form name given").
class ComponentError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The components a form owns, in the order they were added. Qt's own parent
// tree says where a widget is drawn (the display objects sit on the diagram
// panel); this list says which form owns it and in which order, so that a
// lookup by name finds what the form's owner list would find. A released
// component leaves the list by itself; a rename is followed.
//
// The owner is a child of its form; ComponentOwner::of finds it there.
class ComponentOwner : public QObject
{
    Q_OBJECT
public:
    explicit ComponentOwner(QWidget *form);

    static ComponentOwner *of(const QWidget *form);

    // Appends a component; one added before stays where it is.
    void add(QObject *component);
    // Appends every named descendant of the form that is not yet owned, in
    // the order of Qt's child walk (Qt's internal parts, named "qt_...",
    // and the owner itself are left out).
    void addDescendants();

    // The first component, in the order added, whose name equals `name`
    // ignoring letter case; null when none does. Looks in an index by name.
    QObject *find(const QString &name) const;
    // The same answer by walking the list from its start.
    QObject *walk(const QString &name) const;

    int count() const { return int(order_.size()); }
    QList<QObject *> components() const { return order_; }

private:
    void insertIntoIndex(QObject *component);
    void removeFromIndex(QObject *component, const QString &name);

    QList<QObject *> order_;
    QHash<QObject *, quint64> sequence_;
    QHash<QObject *, QString> indexedName_;
    // Case-folded name -> components of that name, in the order added.
    QHash<QString, QList<QObject *>> byName_;
    quint64 nextSequence_ = 0;
};

// Finds a component by a text "form name.component name": the text before
// the first point names the form (an open top-level window, letter case
// ignored), the rest the component that form owns. Null when either is
// missing; throws ComponentError("No valid form name given") when the text
// holds no point.
QObject *FindComponentEx(const QString &text);
