#include "diagram/display_objects.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QSqlRecord>

#include "diagram/components.h"
#include "diagram/rowvalues.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

const char *const kClassProperty = "velmoraDisplayClass";

// The diagram's fixed colours, in its own encoding.
constexpr qint64 kRed = 0x0000FF;
constexpr qint64 kGreen = 0x008000;
constexpr qint64 kYellow = 0x00FFFF;
constexpr qint64 kBlue = 0xFF0000;
constexpr qint64 kWhite = 0xFFFFFF;

void setBoldFont(QWidget *w, int pointSize)
{
    QFont f = w->font();
    f.setBold(true);
    if (pointSize > 0)   // 0 (an empty fontsize) keeps the default size
        f.setPointSize(pointSize);
    w->setFont(f);
}

// Automatic sizing: the control grows to what its content needs and never
// shrinks below the stored size.
void fitToContent(QWidget *w)
{
    const QSize hint = w->sizeHint();
    w->resize(qMax(w->width(), hint.width()), qMax(w->height(), hint.height()));
}

QStringList pumpItems(int kind)
{
    int pumps = 0;
    switch (kind) {
    case dkPump1: pumps = 1; break;
    case dkPump2: pumps = 2; break;
    case dkPump3: pumps = 3; break;
    case dkPump4: pumps = 4; break;
    default: return {};
    }
    QStringList items{QStringLiteral("Выкл")};
    for (int i = 1; i <= pumps; ++i)
        items << QString::number(i);
    return items;
}

} // namespace

void setFontColor(QWidget *w, const QColor &color)
{
    const QPalette &now = w->palette();
    if (now.color(QPalette::WindowText) == color && now.color(QPalette::ButtonText) == color
        && now.color(QPalette::Text) == color)
        return;
    QPalette p = now;
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

const ObjectMouseHandlers &DisplayHandlers::mouse(DisplayClass c) const
{
    switch (c) {
    case DisplayClass::Label: return label;
    case DisplayClass::Shape: return shape;
    case DisplayClass::ColorProgress: return colorProgress;
    case DisplayClass::SpinEdit: return spinEdit;
    case DisplayClass::RadioGroup: return radioGroup;
    }
    return label;
}

DisplayRow DisplayRow::read(const QSqlQuery &q, const RowColumns &c)
{
    DisplayRow r;
    r.autoinc = readText(q.value(c[QStringLiteral("autoinc")]));
    r.name = readText(q.value(c[QStringLiteral("name")]));
    r.type = readWhole(q.value(c[QStringLiteral("type")]));
    r.top = readWhole(q.value(c[QStringLiteral("top")]));
    r.left = readWhole(q.value(c[QStringLiteral("left")]));
    r.height = readWhole(q.value(c[QStringLiteral("height")]));
    r.width = readWhole(q.value(c[QStringLiteral("width")]));
    r.fontsize = readWhole(q.value(c[QStringLiteral("fontsize")]));
    r.color0 = readWhole(q.value(c[QStringLiteral("color0")]));
    r.color1 = readWhole(q.value(c[QStringLiteral("color1")]));
    r.min = readWhole(q.value(c[QStringLiteral("min")]));
    r.max = readWhole(q.value(c[QStringLiteral("max")]));
    return r;
}

DisplayObjects::DisplayObjects(DbConnection &db, QWidget *panel, ComponentOwner &owner, DisplayHandlers handlers,
                               QObject *parent)
    : QObject(parent)
    , db_(db)
    , panel_(panel)
    , owner_(owner)
    , handlers_(std::move(handlers))
{
}

QObject *DisplayObjects::object(const QString &autoinc) const
{
    return owner_.find(QLatin1Char('l') + autoinc);
}

QObject *DisplayObjects::caption(const QString &autoinc) const
{
    return owner_.find(QLatin1Char('c') + autoinc);
}

bool DisplayObjects::classOf(const QObject *object, DisplayClass *cls)
{
    if (!object)
        return false;
    const QVariant v = object->property(kClassProperty);
    if (!v.isValid())
        return false;
    if (cls)
        *cls = DisplayClass(v.toInt());
    return true;
}

void DisplayObjects::createObj_izBase()
{
    if (!db_.connected())
        return;
    try {
        QSqlQuery q = db_.exec(QStringLiteral("Select * From main Where main.vivod=1 Order BY main.slot"));
        const RowColumns columns(q.record());
        while (q.next()) {
            const QString autoinc = readText(q.value(columns[QStringLiteral("autoinc")]));
            if (object(autoinc))
                continue;
            makeFromStoredLayout(DisplayRow::read(q, columns));
        }
    } catch (...) {
        // The build ends here, silently; what it made stays.
    }
}

void DisplayObjects::adopt(QWidget *object, const QString &name, DisplayClass cls)
{
    object->setObjectName(name);
    object->setProperty(kClassProperty, int(cls));
    object->setAttribute(Qt::WA_AlwaysShowToolTips, true);
    owner_.add(object);
    // Every part of the object reports its mouse events as the object's;
    // a part's event stops there, so none is reported twice.
    object->installEventFilter(this);
    for (QWidget *part : object->findChildren<QWidget *>()) {
        part->installEventFilter(this);
        part->setAttribute(Qt::WA_NoMousePropagation, true);
    }
    object->raise();
}

QWidget *DisplayObjects::makeFromStoredLayout(const DisplayRow &row)
{
    const QString name = QLatin1Char('l') + row.autoinc;
    const QString rowHint = name + QStringLiteral(" - ") + row.name;
    switch (row.type) {
    case dkValueLabel: {
        auto *label = new QLabel(row.name + QLatin1Char('='), panel_);
        setBoldFont(label, row.fontsize);
        setFontColor(label, diagramColor(kRed));
        label->move(row.left, row.top);
        label->adjustSize();
        label->setToolTip(name);
        adopt(label, name, DisplayClass::Label);
        label->show();
        return label;
    }
    case dkLamp:
    case dkAlarmLamp: {
        auto *lamp = new Lamp(panel_);
        lamp->setGeometry(row.left, row.top, row.width, row.height);
        lamp->setBrushColor(diagramColor(kGreen));
        lamp->setPenColor(diagramColor(kGreen));
        setBoldFont(lamp, 0);
        lamp->setToolTip(rowHint);
        adopt(lamp, name, DisplayClass::Shape);
        lamp->show();
        return lamp;
    }
    case dkBar100: {
        auto *bar = new ColorProgress(panel_);
        bar->setGeometry(row.left, row.top, row.width, row.height);
        bar->setMinimum(0);
        bar->setMaximum(100);
        bar->setBackColor(diagramColor(row.color1));
        bar->setForeColor(diagramColor(row.color0));
        bar->setShowText(true);
        setBoldFont(bar, row.fontsize);
        setFontColor(bar, diagramColor(kYellow));
        bar->setToolTip(rowHint);
        adopt(bar, name, DisplayClass::ColorProgress);
        bar->show();
        return bar;
    }
    case dkSetPoint: {
        auto *spin = new SpinEdit(panel_);
        spin->hide();
        spin->setGeometry(row.left, row.top, row.width, row.height);
        spin->setRange(row.min, row.max);
        spin->setAutoSelect(false);
        setBoldFont(spin, row.fontsize);
        setFontColor(spin, diagramColor(kGreen));
        fitToContent(spin);
        spin->setToolTip(rowHint);
        adopt(spin, name, DisplayClass::SpinEdit);
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            if (handlers_.spinEditChange)
                handlers_.spinEditChange(spin);
        });
        makeCaption(row, spin);
        return spin;
    }
    case dkPump1:
    case dkPump2:
    case dkPump3:
    case dkPump4: {
        auto *group = new RadioGroup(panel_);
        group->hide();
        group->setGeometry(row.left, row.top, row.width, row.height);
        group->setAutoFillBackground(true);
        QPalette p = group->palette();
        p.setColor(QPalette::Window, diagramColor(kWhite));
        group->setPalette(p);
        group->setItems(pumpItems(row.type));
        group->setTitle(row.name);
        setBoldFont(group, row.fontsize);
        setFontColor(group, diagramColor(kGreen));
        fitToContent(group);
        group->setToolTip(rowHint);
        adopt(group, name, DisplayClass::RadioGroup);
        connect(group, &RadioGroup::selectionChanged, this, [this, group] {
            if (handlers_.radioGroupSelectionChanged)
                handlers_.radioGroupSelectionChanged(group);
        });
        return group;
    }
    default:
        return nullptr;
    }
}

void DisplayObjects::makeCaption(const DisplayRow &row, QWidget *editor)
{
    const QString name = QLatin1Char('c') + row.autoinc;
    // A caption left behind by an earlier editor of this row goes: the new
    // editor gets its own, beside it.
    if (QObject *old = caption(row.autoinc)) {
        if (auto *w = qobject_cast<QWidget *>(old))
            w->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto *label = new QLabel(QStringLiteral("=>") + row.name, panel_);
    label->hide();
    setBoldFont(label, row.fontsize);
    setFontColor(label, diagramColor(kBlue));
    label->move(editor->x() + editor->width(), editor->y());
    label->adjustSize();
    label->setToolTip(editor->toolTip());
    adopt(label, name, DisplayClass::Label);
}

bool DisplayObjects::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease)
        return false;
    auto *part = qobject_cast<QWidget *>(watched);
    QWidget *object = part;
    DisplayClass cls;
    while (object && !classOf(object, &cls))
        object = object->parentWidget();
    if (!object)
        return false;
    const ObjectMouseHandlers &h = handlers_.mouse(cls);
    const ObjectMouseHandler &handler = type == QEvent::MouseMove ? h.move
        : type == QEvent::MouseButtonRelease                      ? h.up
                                                                  : h.down;
    if (!handler)
        return false;
    const auto *me = static_cast<QMouseEvent *>(event);
    ObjectMouseEvent e;
    e.sender = object;
    e.button = type == QEvent::MouseMove ? Qt::NoButton : me->button();
    e.modifiers = me->modifiers();
    e.buttons = me->buttons();
    e.pos = part == object ? me->position().toPoint() : part->mapTo(object, me->position().toPoint());
    handler(e);
    return false;
}
