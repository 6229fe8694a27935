// The mnemonic diagram: display objects, formulas, value display, alarms.
// Each handler hands its work to the diagram's objects.
#include "station/form1.h"

#include <QCheckBox>
#include <QLabel>

#include "diagram/alarms.h"
#include "diagram/components.h"
#include "diagram/display_objects.h"
#include "diagram/rowformulas.h"
#include "diagram/value_display.h"
#include "services/columns.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "widgets/datagrid.h"

void Form1::createDiagram()
{
    components = std::make_unique<ComponentOwner>(this);
    components->addDescendants();

    Formul = std::make_unique<RowFormulas>();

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
    displayObjects = std::make_unique<DisplayObjects>(*ZConNiz, pnlGeneral, *components, std::move(h));

    valueDisplay = std::make_unique<ValueDisplay>(*ZConNiz, *components, *Formul);
    alarmEvaluation = std::make_unique<AlarmEvaluation>(*ZConNiz, *Formul);
    datasets->valueCalc = [this](int row) { return ZTmainCalcFields(row); };
}

QObject *Form1::FindComponentEx(const QString &text)
{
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
    Formul->load(datasets->ZTperemens);
}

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
    valueDisplay->BitBtn5Click(CheckBox2->isChecked());
}

void Form1::Button18Click()
{
    alarmEvaluation->Button18Click();
}

void Form1::tAlarmTimer()
{
    refreshAlarmList(*ZConNiz, datasets->ZQAlarm, qobject_cast<DataGrid *>(rxdbgAlarm));
}

void Form1::showRefOnMnemo()
{
}

void Form1::hideRefOnMnemo()
{
}

// Dragging, resizing and deleting objects come with the diagram editor; the
// handlers are attached to every object already.
void Form1::MyLabelMouseDown(const ObjectMouseEvent &) {}
void Form1::MyLabelMouseMove(const ObjectMouseEvent &) {}
void Form1::MyLabelMouseUp(const ObjectMouseEvent &) {}
void Form1::MyShapeMouseDown(const ObjectMouseEvent &) {}
void Form1::MyShapeMouseMove(const ObjectMouseEvent &) {}
void Form1::MyShapeMouseUp(const ObjectMouseEvent &) {}
void Form1::MyColorProgressMouseDown(const ObjectMouseEvent &) {}
void Form1::MyColorProgressMouseMove(const ObjectMouseEvent &) {}
void Form1::MyColorProgressMouseUp(const ObjectMouseEvent &) {}
void Form1::MySpinEditMouseDown(const ObjectMouseEvent &) {}
void Form1::MySpinEditMouseMove(const ObjectMouseEvent &) {}
void Form1::MySpinEditMouseUp(const ObjectMouseEvent &) {}
void Form1::MyRadioGroupMouseDown(const ObjectMouseEvent &) {}
void Form1::MyRadioGroupMouseMove(const ObjectMouseEvent &) {}
void Form1::MyRadioGroupMouseUp(const ObjectMouseEvent &) {}

// Storing an operator's set-point or pump choice in `ref` comes with the
// set-point controls.
void Form1::MySpinEditChange(QObject *)
{
}

void Form1::MyRadioGroupSelectionChanged(QObject *)
{
}
