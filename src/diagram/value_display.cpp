/*
 * Shows each displayed row's computed result on its diagram widget. One query reads the rows with
 * vivod=1 in slot order. Each row's object is looked up by name, its result comes from
 * RowFormulas, and the widget is updated by its display class: label text and font colour, lamp
 * colours, or progress bar colours and level. Texts and tool tips are written only when they
 * differ from what is already shown.
 */
#include "diagram/value_display.h"

#include <QLabel>
#include <QSqlQuery>
#include <QSqlRecord>

#include <cmath>

#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/rowformulas.h"
#include "diagram/colors.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "widgets/colorprogress.h"
#include "widgets/lamp.h"

namespace {

// Day.month.year with hours, minutes and seconds; used for the tool tip when names are not asked
// for.
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// Compares first, so an unchanged tip is not assigned again on every pass.
void setHint(QWidget *w, const QString &hint)
{
    if (w->toolTip() != hint)
        w->setToolTip(hint);
}

} // namespace

ValueDisplay::ValueDisplay(DbConnection &db, ComponentOwner &owner, RowFormulas &formulas)
    : db_(db)
    , owner_(owner)
    , formulas_(formulas)
{
}

QString ValueDisplay::formatResult(double result)
{
    double shown = result;
    if (std::fabs(result) < 1e15)   // beyond, a double has no tenths to round
        shown = std::round(result * 10.0) / 10.0;
    if (shown == 0.0)
        shown = 0.0;   // no "-0.0"
    return QString::number(shown, 'f', 1);
}

void ValueDisplay::BitBtn5Click(bool hintsShowName)
{
    // With the connection closed no query runs and no widget changes.
    if (!db_.connected())
        return;
    QSqlQuery q = db_.exec(QStringLiteral(
        "Select main.autoinc, main.value, main.name, main.datetime, main.color0, main.color1, main.formula "
        "From main Where main.vivod=1 Order BY main.slot"));
    // The column positions are looked up once, before the row loop, and reused for every row.
    const RowColumns c(q.record());
    const int autoincAt = c[QStringLiteral("autoinc")];
    const int valueAt = c[QStringLiteral("value")];
    const int nameAt = c[QStringLiteral("name")];
    const int datetimeAt = c[QStringLiteral("datetime")];
    const int color0At = c[QStringLiteral("color0")];
    const int color1At = c[QStringLiteral("color1")];
    const int formulaAt = c[QStringLiteral("formula")];

    while (q.next()) {
        // For example, autoinc 17 is looked up as the object "l17".
        QObject *object = owner_.find(QLatin1Char('l') + readText(q.value(autoincAt)));
        if (!object)
            continue;
        // The stored value and the formula text go to RowFormulas; an empty optional means the row
        // has no result this pass.
        const std::optional<double> result =
            formulas_.computeRowFormula(readDouble(q.value(valueAt)), readText(q.value(formulaAt)));
        if (!result)
            continue;
        DisplayClass cls;
        // Objects whose class classOf does not recognise are skipped.
        if (!DisplayObjects::classOf(object, &cls))
            continue;
        auto *widget = qobject_cast<QWidget *>(object);
        // Objects that are not widgets, and widgets that are hidden, keep their state.
        if (!widget || widget->isHidden())
            continue;

        const QString name = readText(q.value(nameAt));
        // Evaluated only in the branches that set a tip. A null reading time gives an empty tip
        // instead of a formatted date.
        auto hint = [&] {
            if (hintsShowName)
                return name;
            const QVariant dt = q.value(datetimeAt);
            return dt.isNull() ? QString() : readDateTime(dt).toString(kDateTimeFormat);
        };
        switch (cls) {
        case DisplayClass::Label: {
            auto *label = static_cast<QLabel *>(widget);
            const QString text = name + QLatin1Char('=') + formatResult(*result);
            // Resizing only on a change keeps an unchanged label from being resized on every pass.
            if (label->text() != text) {
                label->setText(text);
                label->adjustSize();
            }
            // The font colour is applied on every pass, whether or not the text changed.
            setFontColor(label, diagramColor(readWhole(q.value(color0At))));
            setHint(label, hint());
            break;
        }
        case DisplayClass::Shape: {
            auto *lamp = static_cast<Lamp *>(widget);
            // Exact comparison: any non-zero result, however small, picks color1.
            const QColor color = diagramColor(readWhole(q.value(*result == 0.0 ? color0At : color1At)));
            lamp->setBrushColor(color);
            lamp->setPenColor(color);
            setHint(lamp, hint());
            break;
        }
        case DisplayClass::ColorProgress: {
            auto *bar = static_cast<ColorProgress *>(widget);
            bar->setBackColor(diagramColor(readWhole(q.value(color1At))));
            bar->setForeColor(diagramColor(readWhole(q.value(color0At))));
            bar->setProgress(wholeNumber(*result));
            setHint(bar, hint());
            break;
        }
        // Set-point editors and selectors are left untouched by this display.
        case DisplayClass::SpinEdit:
        case DisplayClass::RadioGroup:
            break;
        }
    }
}
