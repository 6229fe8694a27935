/*
 * Builds one Qt control per shown row of `main`, chosen by its `type`, either at the stored
 * geometry (createObj_izBase) or at a diagonal default layout that is also written back to the row
 * (createObj_nodel and createObj_del through buildAtDefaultLayout). Each control gets a dynamic
 * property holding its DisplayClass, the name "l" + autoinc, a place in the form's ComponentOwner
 * and this object as event filter. classOf, release, the change handlers and eventFilter all test
 * that property, so clearing it detaches an object from every one of them. eventFilter climbs from
 * the widget under the mouse to the marked object and calls the handler set for its class.
 */
#include "diagram/display_objects.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QSqlRecord>

#include "diagram/components.h"
#include "diagram/colors.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

// Holds the DisplayClass as an int; a widget without it is not a display object.
const char *const kClassProperty = "velmoraDisplayClass";

// The diagram's fixed colours, in its own encoding.
constexpr qint64 kRed = 0x0000FF;
constexpr qint64 kGreen = 0x008000;
constexpr qint64 kYellow = 0x00FFFF;
constexpr qint64 kBlue = 0xFF0000;
constexpr qint64 kWhite = 0xFFFFFF;
constexpr qint64 kBlack = 0x000000;

void setBoldFont(QWidget *w, int pointSize)
{
    QFont f = w->font();
    f.setBold(true);
    if (pointSize > 0)   // 0 (an empty fontsize) keeps the default size
        f.setPointSize(pointSize);
    w->setFont(f);
}

// Automatic sizing: the control grows to what its content needs (a pump
// selector's caption included) and never shrinks below the stored size.
void fitToContent(QWidget *w)
{
    // Never shrinks: a stored size of 40x20 with a content hint of 60x18 becomes 60x20.
    const QSize hint = w->sizeHint().expandedTo(w->minimumSizeHint());
    w->resize(qMax(w->width(), hint.width()), qMax(w->height(), hint.height()));
}

// The pump kinds are not numbered by pump count (dkPump3 is 4), so the count is mapped by case;
// dkPump3 gives the first item followed by "1", "2" and "3". A kind that is not a pump gives an
// empty list.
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
    // When all three roles already hold the colour, setPalette is not called at all.
    if (now.color(QPalette::WindowText) == color && now.color(QPalette::ButtonText) == color
        && now.color(QPalette::Text) == color)
        return;
    QPalette p = now;
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::ButtonText, color);
    p.setColor(QPalette::Text, color);
    w->setPalette(p);
}

void storeLayout(DbConnection &db, const QVariant &key, DisplayClass cls, const QRect &geometry, int fontSize)
{
    QString sets;
    // The order of parameters follows the placeholders: top and left first, then the class's own
    // columns, the key last for the WHERE.
    QVariantList params{geometry.top(), geometry.left()};
    switch (cls) {
    case DisplayClass::Label:
        sets = QStringLiteral("`top` = ?, `left` = ?, `fontsize` = ?");
        params << fontSize;
        break;
    case DisplayClass::Shape:
        sets = QStringLiteral("`top` = ?, `left` = ?, `width` = ?, `height` = ?");
        params << geometry.width() << geometry.height();
        break;
    case DisplayClass::ColorProgress:
    case DisplayClass::SpinEdit:
    case DisplayClass::RadioGroup:
        sets = QStringLiteral("`top` = ?, `left` = ?, `width` = ?, `height` = ?, `fontsize` = ?");
        params << geometry.width() << geometry.height() << fontSize;
        break;
    }
    params << key;
    db.exec(QStringLiteral("UPDATE main SET %1 WHERE autoinc = ?").arg(sets), params);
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
    // Reached only for a value outside the enum; such a value gets the label handlers.
    return label;
}

DisplayRow DisplayRow::read(const QSqlQuery &q, const RowColumns &c)
{
    DisplayRow r;
    // Read as text, since object names are built by joining it to a letter.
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
    // Row 42's object is looked up as "l42", letter case ignored.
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

namespace {

// The same shown rows, in the same `slot` order, as the alarm pass reads.
const QString kShownRows = QStringLiteral("Select * From main Where main.vivod=1 Order BY main.slot");

} // namespace

void DisplayObjects::createObj_izBase()
{
    if (!db_.connected())
        return;
    try {
        QSqlQuery q = db_.exec(kShownRows);
        const RowColumns columns(q.record());
        while (q.next()) {
            const QString autoinc = readText(q.value(columns[QStringLiteral("autoinc")]));
            // A row that already has an object is not touched, even if its stored layout has
            // changed.
            if (object(autoinc))
                continue;
            // For a kind without an object make returns null and the row is passed over.
            make(DisplayRow::read(q, columns), nullptr);
        }
    } catch (...) {
        // The build ends here, silently; what it made stays.
    }
}

void DisplayObjects::createObj_nodel(int fontSize, int radius)
{
    buildAtDefaultLayout(false, fontSize, radius);
}

void DisplayObjects::createObj_del(int fontSize, int radius)
{
    buildAtDefaultLayout(true, fontSize, radius);
}

void DisplayObjects::buildAtDefaultLayout(bool recreate, int fontSize, int radius)
{
    if (!db_.connected())
        return;
    QSqlQuery q = db_.exec(kShownRows);
    const RowColumns columns(q.record());
    const int keyAt = columns[QStringLiteral("autoinc")];
    // Counts the rows that reach make. With rows A (which has an object), B and C, "Создать" puts
    // B at 5 and C at 10; "Пересоздать" puts A at 5, B at 10 and C at 15.
    int step = 0;
    while (q.next()) {
        const QString autoinc = readText(q.value(keyAt));
        if (QObject *existing = object(autoinc)) {
            if (!recreate)
                continue;
            // The released object loses its name at once, so make can give the new one the same
            // name without a clash in the lookup.
            release(existing);
        }
        ++step;
        const DefaultLayout layout{5 * step, fontSize, radius};
        QWidget *made = make(DisplayRow::read(q, columns), &layout);
        DisplayClass cls;
        // Nothing is stored for a kind without an object, but its step has already been counted.
        if (classOf(made, &cls)) {
            const int r = layout.radius;
            // At step 2 with R = 20 a bar is stored at (10, 10), 60 wide and 20 high, a lamp 20 by
            // 20. For a label only top, left and font size are written.
            storeLayout(db_, q.value(keyAt), cls, QRect(layout.at, layout.at, cls == DisplayClass::Shape ? r : 3 * r, r),
                        layout.fontSize);
        }
    }
}

void DisplayObjects::release(QObject *object)
{
    if (!classOf(object, nullptr))
        return;
    // The class marker goes first, so from here on eventFilter and the change handlers treat the
    // object as any other widget.
    object->setProperty(kClassProperty, QVariant());
    // An empty name takes the object out of the owner's name index through the rename handler, so
    // find no longer returns it.
    object->setObjectName(QString());
    if (auto *w = qobject_cast<QWidget *>(object))
        w->hide();
    object->deleteLater();
}

void DisplayObjects::adopt(QWidget *object, const QString &name, DisplayClass cls)
{
    object->setObjectName(name);
    object->setProperty(kClassProperty, int(cls));
    // Tool tips show even while the window is not active.
    object->setAttribute(Qt::WA_AlwaysShowToolTips, true);
    owner_.add(object);
    // Every part of the object reports its mouse events as the object's;
    // a part's event stops there, so none is reported twice.
    object->installEventFilter(this);
    // Only the parts existing now get the filter; parts created later are not watched.
    for (QWidget *part : object->findChildren<QWidget *>()) {
        part->installEventFilter(this);
        part->setAttribute(Qt::WA_NoMousePropagation, true);
    }
    // Puts the new object above the widgets already on the panel.
    object->raise();
}

QWidget *DisplayObjects::make(const DisplayRow &row, const DefaultLayout *layout)
{
    const QString name = QLatin1Char('l') + row.autoinc;
    // For row 42 named Pump this gives "l42 - Pump".
    const QString rowHint = name + QStringLiteral(" - ") + row.name;
    // The stored layout, or the default one: R high and 3R wide (a lamp R
    // by R), font size F.
    const bool stored = !layout;
    const int left = stored ? row.left : layout->at;
    const int top = stored ? row.top : layout->at;
    const int fontSize = stored ? row.fontsize : layout->fontSize;
    const int height = stored ? row.height : layout->radius;
    const int width = stored ? row.width : 3 * layout->radius;
    switch (row.type) {
    case dkValueLabel: {
        auto *label = new QLabel(row.name + QLatin1Char('='), panel_);
        setBoldFont(label, fontSize);
        setFontColor(label, diagramColor(kRed));
        label->move(left, top);
        label->adjustSize();
        // The stored build shows only the object's name as its tip; the default build shows the
        // row hint.
        label->setToolTip(stored ? name : rowHint);
        adopt(label, name, DisplayClass::Label);
        label->show();
        return label;
    }
    case dkLamp:
    case dkAlarmLamp: {
        auto *lamp = new Lamp(panel_);
        // Width comes from the row when stored, otherwise R, making the default lamp a square.
        lamp->setGeometry(left, top, stored ? row.width : layout->radius, height);
        lamp->setBrushColor(diagramColor(kGreen));
        lamp->setPenColor(diagramColor(kGreen));
        // Size 0 keeps the default point size; only bold is set.
        setBoldFont(lamp, 0);
        lamp->setToolTip(rowHint);
        adopt(lamp, name, DisplayClass::Shape);
        lamp->show();
        return lamp;
    }
    case dkBar100: {
        auto *bar = new ColorProgress(panel_);
        bar->setGeometry(left, top, width, height);
        bar->setMinimum(0);
        bar->setMaximum(100);
        if (stored) {   // at the default layout the value display colours it
            bar->setBackColor(diagramColor(row.color1));
            bar->setForeColor(diagramColor(row.color0));
        }
        bar->setShowText(true);
        setBoldFont(bar, fontSize);
        // Yellow text over the row's stored colours; black over the control's own colours at the
        // default layout.
        setFontColor(bar, diagramColor(stored ? kYellow : kBlack));
        bar->setToolTip(rowHint);
        adopt(bar, name, DisplayClass::ColorProgress);
        bar->show();
        return bar;
    }
    case dkSetPoint: {
        auto *spin = new SpinEdit(panel_);
        // Hidden before its geometry and looks are set; it is shown again only in the default
        // build.
        spin->hide();
        spin->setGeometry(left, top, width, height);
        spin->setRange(row.min, row.max);
        spin->setAutoSelect(false);
        setBoldFont(spin, fontSize);
        setFontColor(spin, diagramColor(kGreen));
        // Fitted after the font is set, so the bold font's size is taken into account.
        fitToContent(spin);
        spin->setToolTip(rowHint);
        adopt(spin, name, DisplayClass::SpinEdit);
        // A released editor reports no change.
        connect(spin, &QSpinBox::valueChanged, this, [this, spin] {
            if (handlers_.spinEditChange && classOf(spin, nullptr))
                handlers_.spinEditChange(spin);
        });
        // In the stored build the editor stays hidden and only gets its caption.
        if (stored)
            makeCaption(row, spin);
        else
            spin->show();
        return spin;
    }
    case dkPump1:
    case dkPump2:
    case dkPump3:
    case dkPump4: {
        auto *group = new RadioGroup(panel_);
        group->hide();
        group->setGeometry(left, top, width, height);
        group->setAutoFillBackground(true);
        QPalette p = group->palette();
        p.setColor(QPalette::Window, diagramColor(kWhite));
        group->setPalette(p);
        group->setItems(pumpItems(row.type));
        group->setTitle(row.name);
        setBoldFont(group, fontSize);
        setFontColor(group, diagramColor(kGreen));
        // Fitted after title and items are set, so the size covers the caption and every item.
        fitToContent(group);
        group->setToolTip(rowHint);
        adopt(group, name, DisplayClass::RadioGroup);
        connect(group, &RadioGroup::selectionChanged, this, [this, group] {
            if (handlers_.radioGroupSelectionChanged && classOf(group, nullptr))
                handlers_.radioGroupSelectionChanged(group);
        });
        // In the stored build the selector stays hidden.
        if (!stored)
            group->show();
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
    release(caption(row.autoinc));
    auto *label = new QLabel(QStringLiteral("=>") + row.name, panel_);
    label->hide();
    setBoldFont(label, row.fontsize);
    setFontColor(label, diagramColor(kBlue));
    // Placed at the editor's right edge, same top: an editor at (100, 50) and 60 wide puts its
    // caption at (160, 50).
    label->move(editor->x() + editor->width(), editor->y());
    label->adjustSize();
    label->setToolTip(editor->toolTip());
    // The caption is not shown here, and as a Label it gets the label mouse handlers.
    adopt(label, name, DisplayClass::Label);
}

bool DisplayObjects::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Every other event, keys and paint included, goes on untouched.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
        && type != QEvent::MouseButtonRelease && type != QEvent::ContextMenu)
        return false;
    auto *part = qobject_cast<QWidget *>(watched);
    QWidget *object = part;
    DisplayClass cls;
    // A press in the text field of a set-point editor climbs to the editor, the nearest marked
    // widget.
    while (object && !classOf(object, &cls))
        object = object->parentWidget();
    if (!object)
        return false;
    // While the diagram is edited the control keeps out of it.
    const bool held = handlers_.holdsMouse && handlers_.holdsMouse();
    // A context menu reaches no handler; it is swallowed only while the diagram is being edited.
    if (type == QEvent::ContextMenu)
        return held;
    const ObjectMouseHandlers &h = handlers_.mouse(cls);
    // A press and a double click both go to the down handler.
    const ObjectMouseHandler &handler = type == QEvent::MouseMove ? h.move
        : type == QEvent::MouseButtonRelease                      ? h.up
                                                                  : h.down;
    if (handler) {
        const auto *me = static_cast<QMouseEvent *>(event);
        ObjectMouseEvent e;
        e.sender = object;
        e.button = type == QEvent::MouseMove ? Qt::NoButton : me->button();
        e.modifiers = me->modifiers();
        e.buttons = me->buttons();
        // A part placed at (3, 2) inside the object, clicked at (5, 5) in its own frame, reports
        // (8, 7).
        e.pos = part == object ? me->position().toPoint() : part->mapTo(object, me->position().toPoint());
        handler(e);
    }
    // While editing holds the mouse the event stops here and the control never sees it; otherwise
    // the control handles it too.
    return held;
}
