/*
 * Builds the column lists for the administrator's table grids and places a grid with its navigator
 * on a page. Three helpers make the columns: `plain` takes a field and a title that falls back to
 * the field name, `of` adds a kind and a list of picks, and `flag` makes a Flag column. Each list
 * gives the columns left to right. fillTablePage hands one list to a DataGrid over a dataset.
 */
#include "station/tablepages.h"

#include <QWidget>
#include <QVBoxLayout>

namespace {

GridColumn plain(const char *field, const QString &title = QString())
{
    GridColumn c;
    c.field = QString::fromUtf8(field);
    // An empty title makes the header show the field name itself; for example, plain("vivod") is
    // titled "vivod".
    c.title = title.isEmpty() ? c.field : title;
    return c;
}

GridColumn of(GridColumn::Kind kind, const char *field, const QString &title = QString(), const QStringList &picks = {})
{
    // Kind and picks are set after `plain`, so the title fallback applies to every kind.
    GridColumn c = plain(field, title);
    c.kind = kind;
    c.picks = picks;
    return c;
}

GridColumn flag(const char *field, const QString &title = QString())
{
    return of(GridColumn::Flag, field, title);
}

} // namespace

QList<GridColumn> mainGridColumns()
{
    // The autoinc column stays in the list but hidden (DataGrid hides columns by this flag), so
    // the visible columns keep their places after it.
    GridColumn autoinc = plain("autoinc");
    autoinc.hidden = true;
    // The computed result is an Extra column drawn on a light green background.
    GridColumn result = of(GridColumn::Extra, "value_calc", QStringLiteral("Результат"));
    result.background = QColor(0xCC, 0xFF, 0xCC);
    // Minimum and maximum are shown with one decimal.
    GridColumn minimum = plain("min", QStringLiteral("Минимум"));
    minimum.decimals = 1;
    GridColumn maximum = plain("max", QStringLiteral("Максимум"));
    maximum.decimals = 1;
    return {
        autoinc,
        flag("enable", QStringLiteral("ON/OFF")),
        flag("vivod"),
        flag("chart"),
        flag("localarhiv"),
        plain("number", QStringLiteral("Номер")),
        plain("slot", QStringLiteral("Слот")),
        plain("id", QStringLiteral("ID")),
        plain("name", QStringLiteral("Описание")),
        plain("formula", QStringLiteral("Формула")),
        of(GridColumn::PickText, "formula1", QStringLiteral("Формула подстановкой"),
           {QStringLiteral("X"), QStringLiteral("-X+1"), QStringLiteral("((X-S0)*(T1-T0)/(S1-S0))"),
            QStringLiteral("((X-S0)*(P1-P0)/(S1-S0))")}),
        plain("value", QStringLiteral("Значение")),
        result,
        plain("datetime", QStringLiteral("Время")),
        plain("type", QStringLiteral("Тип")),
        of(GridColumn::PickText, "type_look", QStringLiteral("Тип подстановкой"),
           {QStringLiteral("Просто данные"), QStringLiteral("Лампочка"), QStringLiteral("Полоса 100%"),
            QStringLiteral("Аварийная лампочка"), QStringLiteral("Насос3"), QStringLiteral("Насос2"),
            QStringLiteral("Насос1")}),
        plain("ref"),
        flag("ref_enable"),
        plain("color0", QStringLiteral("Цвет до")),
        plain("color1", QStringLiteral("Цвет после")),
        minimum,
        maximum,
        plain("ref_id"),
        plain("ref_minmax"),
        plain("top"),
        plain("left"),
        plain("width"),
        plain("height"),
        plain("fontsize"),
    };
}

QList<GridColumn> formulsGridColumns()
{
    // A single column over the formula field, titled with its own name.
    return {plain("formula")};
}

QList<GridColumn> peremensGridColumns()
{
    return {plain("perem"), plain("value"), plain("id")};
}

QList<GridColumn> dbtypeGridColumns()
{
    return {plain("description"), plain("number")};
}

QList<GridColumn> alarmGridColumns()
{
    return {plain("alarm"), plain("datetime"), plain("type"), plain("color")};
}

QList<GridColumn> deviceTypeGridColumns()
{
    return {plain("device"), plain("count"), plain("dlina")};
}

QList<GridColumn> corzinaGridColumns()
{
    // The three *_look columns are of kind Extra, next to the plain dev and num fields.
    return {plain("dev"), plain("num"), of(GridColumn::Extra, "dev_look"), of(GridColumn::Extra, "col_look"),
            of(GridColumn::Extra, "dlina_look")};
}

QList<GridColumn> objectGridColumns()
{
    return {plain("name"),
            plain("id"),
            of(GridColumn::Secret, "password"),
            of(GridColumn::Secret, "adminpass"),
            flag("energy"),
            flag("bkt7_enable"),
            plain("bkt7_dt_start")};
}

QList<GridColumn> modemGridColumns()
{
    return {
        plain("name", QStringLiteral("NAME")),
        plain("device", QStringLiteral("DEVICE")),
        of(GridColumn::PickIndex, "baudrate", QStringLiteral("BAUDRATE"),
           {QStringLiteral("br___300"), QStringLiteral("br___600"), QStringLiteral("br__1200"),
            QStringLiteral("br__2400"), QStringLiteral("br__4800"), QStringLiteral("br__9600"),
            QStringLiteral("br_19200"), QStringLiteral("br_38400"), QStringLiteral("br_57600"),
            QStringLiteral("br115200"), QStringLiteral("br230400"), QStringLiteral("br460800"),
            QStringLiteral("br921600")}),
        of(GridColumn::PickIndex, "databits", QStringLiteral("DATABITS"),
           {QStringLiteral("db8bits"), QStringLiteral("db7bits"), QStringLiteral("db6bits"),
            QStringLiteral("db5bits")}),
        of(GridColumn::PickIndex, "stopbits", QStringLiteral("STOPBITS"),
           {QStringLiteral("sbOne"), QStringLiteral("sbTwo")}),
        of(GridColumn::PickIndex, "parity", QStringLiteral("PARITY"),
           {QStringLiteral("pNone"), QStringLiteral("pOdd"), QStringLiteral("pEven"), QStringLiteral("pMark"),
            QStringLiteral("pSpace")}),
        of(GridColumn::PickIndex, "flowcontrol", QStringLiteral("FLOWCONTROL"),
           {QStringLiteral("fcNone"), QStringLiteral("fcXonXoff"), QStringLiteral("fcHardware")}),
        flag("rtsdts", QStringLiteral("RTSDTS")),
    };
}

DataGrid *fillTablePage(QWidget *page, Dataset &dataset, const QList<GridColumn> &columns, const char *gridName,
                        const char *navigatorName)
{
    // Precondition: the page already has a QVBoxLayout. The static_cast does no check.
    auto *layout = static_cast<QVBoxLayout *>(page->layout());
    // The page becomes the parent of grid and navigator, so both go with it.
    auto *grid = new DataGrid(dataset, columns, page);
    grid->setObjectName(QLatin1String(gridName));
    // A stretch of 1 gives the grid the spare height; the navigator, added without stretch, keeps
    // its own height below it.
    layout->addWidget(grid, 1);
    auto *navigator = new GridNavigator(grid, page);
    navigator->setObjectName(QLatin1String(navigatorName));
    layout->addWidget(navigator);
    return grid;
}
