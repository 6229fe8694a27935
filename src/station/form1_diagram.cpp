// The mnemonic diagram: display objects, formulas, value display, alarms,
// set-point controls and the diagram editor with its panel. Each handler
// hands its work to the diagram's objects.
#include "station/form1.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "diagram/alarms.h"
#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/editor.h"
#include "diagram/rowformulas.h"
#include "diagram/setpoints.h"
#include "diagram/value_display.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "widgets/datagrid.h"

// The editor panel's controls, top to bottom.
void Form1::buildEditorPanel()
{
    // Every control is parented to `pnlEditor` and gets an object name. `createDiagram` finds the
    // buttons by these names through `onClick`, so this panel must exist before it runs.
    auto *box = new QVBoxLayout(pnlEditor);
    box->setContentsMargins(4, 4, 4, 4);
    auto check = [&](const char *name, const QString &caption) {
        auto *c = new QCheckBox(caption, pnlEditor);
        c->setObjectName(QLatin1String(name));
        box->addWidget(c);
        return c;
    };
    auto spin = [&](const char *name, const QString &caption, int value) {
        box->addWidget(new QLabel(caption, pnlEditor));
        auto *s = new QSpinBox(pnlEditor);
        s->setObjectName(QLatin1String(name));
        // Both spin boxes accept 1 to 1000. Font size starts at 12 and indicator radius at 20;
        // `createObj_del` and `createObj_nodel` read these values.
        s->setRange(1, 1000);
        s->setValue(value);
        box->addWidget(s);
        return s;
    };
    cbEditPosition = check("cbEditPosition", QStringLiteral("Редактирование"));
    cbDelete = check("cbDelete", QStringLiteral("Удалить"));
    SpinEdit_Font = spin("SpinEdit_Font", QStringLiteral("Размер шрифта"), 12);
    SpinEdit_radius = spin("SpinEdit_radius", QStringLiteral("Радиус индикаторов"), 20);
    // The names here must match the `onClick` calls in `createDiagram`; a renamed entry makes that
    // call throw `std::logic_error`. Captions are decoded as UTF-8 from the narrow literals.
    for (auto [name, caption] : {std::pair{"BitBtn1", "Пересоздать"}, std::pair{"BitBtn8", "Создать"},
                                 std::pair{"BitBtn2", "Создать из базы"}, std::pair{"BitBtn4", "Стереть"},
                                 std::pair{"BitBtn3", "Сохранить координаты"}, std::pair{"Button24", "Show"},
                                 std::pair{"Button18", "Вывести"}, std::pair{"BitBtn5", "Отобразить значения"}}) {
        auto *b = new QPushButton(QString::fromUtf8(caption), pnlEditor);
        b->setObjectName(QLatin1String(name));
        box->addWidget(b);
    }
    CheckBox4 = check("CheckBox4", QStringLiteral("Show_refs"));
    box->addStretch(1);
}

void Form1::createDiagram()
{
    // Runs after `buildLayout` in the constructor, so the window's widgets already exist when the
    // owner list is filled.
    components = std::make_unique<ComponentOwner>(this);
    components->addDescendants();

    Formul = std::make_unique<RowFormulas>();

    // All five object classes route down, move and up to handlers that forward to `diagramEditor`.
    // These lambdas look up `diagramEditor` only when an event arrives, so it can be created after
    // `displayObjects`.
    DisplayHandlers h;
    h.label = {[this](const ObjectMouseEvent &e) { MyLabelMouseDown(e); },
               [this](const ObjectMouseEvent &e) { MyLabelMouseMove(e); },
               [this](const ObjectMouseEvent &e) { MyLabelMouseUp(e); }};
    h.shape = {[this](const ObjectMouseEvent &e) { MyShapeMouseDown(e); },
               [this](const ObjectMouseEvent &e) { MyShapeMouseMove(e); },
               [this](const ObjectMouseEvent &e) { MyShapeMouseUp(e); }};
    h.colorProgress = {[this](const ObjectMouseEvent &e) { MyColorProgressMouseDown(e); },
                       [this](const ObjectMouseEvent &e) { MyColorProgressMouseMove(e); },
                       [this](const ObjectMouseEvent &e) { MyColorProgressMouseUp(e); }};
    h.spinEdit = {[this](const ObjectMouseEvent &e) { MySpinEditMouseDown(e); },
                  [this](const ObjectMouseEvent &e) { MySpinEditMouseMove(e); },
                  [this](const ObjectMouseEvent &e) { MySpinEditMouseUp(e); }};
    h.radioGroup = {[this](const ObjectMouseEvent &e) { MyRadioGroupMouseDown(e); },
                    [this](const ObjectMouseEvent &e) { MyRadioGroupMouseMove(e); },
                    [this](const ObjectMouseEvent &e) { MyRadioGroupMouseUp(e); }};
    h.spinEditChange = [this](QObject *sender) { MySpinEditChange(sender); };
    h.radioGroupSelectionChanged = [this](QObject *sender) { MyRadioGroupSelectionChanged(sender); };
    // The display objects hold the mouse only while "Редактирование" or "Удалить" is checked; the
    // boxes are read at each call.
    h.holdsMouse = [this] { return cbEditPosition->isChecked() || cbDelete->isChecked(); };
    // The display objects are placed on `pnlGeneral`, the general page, and receive the handler
    // set by move.
    displayObjects = std::make_unique<DisplayObjects>(*ZConNiz, pnlGeneral, *components, std::move(h));

    valueDisplay = std::make_unique<ValueDisplay>(*ZConNiz, *components, *Formul);
    alarmEvaluation = std::make_unique<AlarmEvaluation>(*ZConNiz, *Formul);
    // Each row's calculated value in `ZTmain` comes from `ZTmainCalcFields`, so it depends on the
    // formulas loaded into `Formul`.
    datasets->valueCalc = [this](int row) { return ZTmainCalcFields(row); };
    setPoints = std::make_unique<SetPointControls>(*ZConNiz, *components);
    // The two predicates read the checkboxes at each call, so toggling editing or deleting takes
    // effect without rebuilding the editor.
    diagramEditor = std::make_unique<DiagramEditor>(
        *ZConNiz, *components, [this] { return cbEditPosition->isChecked(); },
        [this] { return cbDelete->isChecked(); });

    onClick("BitBtn1", &Form1::BitBtn1Click);
    onClick("BitBtn8", &Form1::BitBtn8Click);
    onClick("BitBtn2", &Form1::BitBtn2Click);
    onClick("BitBtn4", &Form1::BitBtn4Click);
    onClick("BitBtn3", &Form1::BitBtn3Click);
    onClick("Button24", &Form1::Button24Click);
    onClick("Button18", &Form1::Button18Click);
    onClick("BitBtn5", &Form1::BitBtn5Click);
}

QObject *Form1::FindComponentEx(const QString &text)
{
    // The global-scope qualifier calls the free function of the same name rather than this member,
    // which would recurse.
    return ::FindComponentEx(text);
}

void Form1::createObj_izBase()
{
    displayObjects->createObj_izBase();
}

void Form1::ZTperemensAfterOpen()
{
    btnFormulsClick();
}

void Form1::ZTperemensAfterPost()
{
    btnFormulsClick();
}

void Form1::btnFormulsClick()
{
    // Reloads `Formul` from the current contents of `ZTperemens`. Both of that dataset's open and
    // post hooks end here.
    Formul->load(datasets->ZTperemens);
}

// Combines the row's `value` and `formula` fields through `Formul`. An empty result or any
// exception gives a null QVariant, so one bad row leaves its field empty and does not stop the
// dataset's calculation.
QVariant Form1::ZTmainCalcFields(int row)
{
    try {
        const Dataset &main = datasets->ZTmain;
        const std::optional<double> result =
            Formul->computeRowFormula(readDouble(main.field(row, QStringLiteral("value"))),
                                      readText(main.field(row, QStringLiteral("formula"))));
        return result ? QVariant(*result) : QVariant();
    } catch (...) {
        return QVariant();
    }
}

void Form1::BitBtn5Click()
{
    // `CheckBox2` is also the switch that enables `tSayParams`, so the value display follows that
    // switch.
    valueDisplay->BitBtn5Click(CheckBox2->isChecked());
}

void Form1::Button18Click()
{
    alarmEvaluation->Button18Click();
}

void Form1::tAlarmTimer()
{
    // `qobject_cast` returns null while `rxdbgAlarm` is null (before its page has shown) or is not
    // a `DataGrid`. `refreshAlarmList` then gets no grid.
    refreshAlarmList(*ZConNiz, datasets->ZQAlarm, qobject_cast<DataGrid *>(rxdbgAlarm));
}

void Form1::showRefOnMnemo()
{
    setPoints->showRefOnMnemo();
}

void Form1::Button24Click()
{
    showRefOnMnemo();
}

void Form1::hideRefOnMnemo()
{
    setPoints->hideRefOnMnemo();
}

void Form1::MySpinEditChange(QObject *sender)
{
    setPoints->MySpinEditChange(sender);
}

void Form1::MyRadioGroupSelectionChanged(QObject *sender)
{
    setPoints->MyRadioGroupSelectionChanged(sender);
}

void Form1::createObj_nodel()
{
    // Font size and indicator radius come from the editor panel's spin boxes at the moment of the
    // click.
    displayObjects->createObj_nodel(SpinEdit_Font->value(), SpinEdit_radius->value());
}

void Form1::createObj_del()
{
    displayObjects->createObj_del(SpinEdit_Font->value(), SpinEdit_radius->value());
}

void Form1::Obj_del()
{
    diagramEditor->Obj_del();
}

void Form1::saveCordObj()
{
    diagramEditor->saveCordObj();
}

void Form1::BitBtn1Click()
{
    // "Пересоздать" uses the deleting build; "Создать" below uses `createObj_nodel`.
    createObj_del();
}

void Form1::BitBtn8Click()
{
    createObj_nodel();
}

void Form1::BitBtn2Click()
{
    createObj_izBase();
}

void Form1::BitBtn4Click()
{
    Obj_del();
}

void Form1::BitBtn3Click()
{
    saveCordObj();
}

// The same editor behind the handlers of all five control classes.
void Form1::MyLabelMouseDown(const ObjectMouseEvent &e) { diagramEditor->mouseDown(e); }
void Form1::MyLabelMouseMove(const ObjectMouseEvent &e) { diagramEditor->mouseMove(e); }
void Form1::MyLabelMouseUp(const ObjectMouseEvent &e) { diagramEditor->mouseUp(e); }
void Form1::MyShapeMouseDown(const ObjectMouseEvent &e) { diagramEditor->mouseDown(e); }
void Form1::MyShapeMouseMove(const ObjectMouseEvent &e) { diagramEditor->mouseMove(e); }
void Form1::MyShapeMouseUp(const ObjectMouseEvent &e) { diagramEditor->mouseUp(e); }
void Form1::MyColorProgressMouseDown(const ObjectMouseEvent &e) { diagramEditor->mouseDown(e); }
void Form1::MyColorProgressMouseMove(const ObjectMouseEvent &e) { diagramEditor->mouseMove(e); }
void Form1::MyColorProgressMouseUp(const ObjectMouseEvent &e) { diagramEditor->mouseUp(e); }
void Form1::MySpinEditMouseDown(const ObjectMouseEvent &e) { diagramEditor->mouseDown(e); }
void Form1::MySpinEditMouseMove(const ObjectMouseEvent &e) { diagramEditor->mouseMove(e); }
void Form1::MySpinEditMouseUp(const ObjectMouseEvent &e) { diagramEditor->mouseUp(e); }
void Form1::MyRadioGroupMouseDown(const ObjectMouseEvent &e) { diagramEditor->mouseDown(e); }
void Form1::MyRadioGroupMouseMove(const ObjectMouseEvent &e) { diagramEditor->mouseMove(e); }
void Form1::MyRadioGroupMouseUp(const ObjectMouseEvent &e) { diagramEditor->mouseUp(e); }
