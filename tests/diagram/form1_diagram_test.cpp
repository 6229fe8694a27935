// The diagram in the station's window: the start-up build, the 5 s tick,
// the grid's "Результат", the alarm list, a closed connection, the editor
// panel and the set-point page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>

#include <algorithm>

#include "diagram/components.h"
#include "devices/serialport.h"
#include "diagram/rowformulas.h"
#include "rack_sim.h"
#include "services/dbconnection.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "services/timers.h"
#include "station/form1.h"
#include "support/station_fixture.h"
#include "widgets/colorprogress.h"
#include "widgets/datagrid.h"
#include "widgets/lamp.h"
#include "widgets/logview.h"
#include "widgets/radiogroup.h"
#include "widgets/spinedit.h"

namespace {

// Reads a row's autoinc by its name from the station's database.
int keyOf(StationUnderTest &s, const char *name)
{
    return s.db.scalar(QStringLiteral("SELECT autoinc FROM main WHERE name = '%1'").arg(QString::fromUtf8(name))).toInt();
}

// Finds the row's object "l<key>" through the window's own lookup; null when the row has no
// object.
QWidget *objectOf(StationUnderTest &s, const char *name)
{
    return qobject_cast<QWidget *>(s.form->FindComponentEx(QStringLiteral("Form1.l%1").arg(keyOf(s, name))));
}

// Counts open message boxes, to prove that repeated failures share one box.
int visibleMessageBoxes()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += qobject_cast<QMessageBox *>(w) && w->isVisible();
    return n;
}

} // namespace

// The start-up build puts the objects on pnlGeneral and leaves set-point editors hidden; the
// caption is found with a lowercase form name. One tick then shows the values and judges the
// alarms.
TEST(DiagramWindow, StartUpBuildsTheDiagramAndTheTickShowsAndJudges)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    EXPECT_EQ(f.Formul->formulaVarCount, 7);   // six variables and x

    auto *label = qobject_cast<QLabel *>(objectOf(s, "Т подачи"));
    auto *lamp = qobject_cast<Lamp *>(objectOf(s, "Авария насоса 1"));
    auto *bar = qobject_cast<ColorProgress *>(objectOf(s, "Уровень бака"));
    auto *editor = qobject_cast<SpinEdit *>(objectOf(s, "Уставка Т подачи"));
    ASSERT_TRUE(label && lamp && bar && editor);
    EXPECT_EQ(label->parentWidget(), f.pnlGeneral);
    EXPECT_FALSE(label->isHidden());
    EXPECT_TRUE(editor->isHidden());
    EXPECT_TRUE(f.FindComponentEx(QStringLiteral("form1.C%1").arg(keyOf(s, "Уставка Т подачи"))));
    EXPECT_FALSE(objectOf(s, "ВКТ часы"));   // vivod 0
    // The types that build an object in the display-object test; types 8, 10 and negatives build
    // none.
    const int shownKinds = s.db.scalar("SELECT COUNT(*) FROM main WHERE vivod = 1 AND type IN (0,1,2,3,4,5,6,7,9)").toInt();
    int objects = 0;
    for (QObject *o : f.components->components())
        objects += o->objectName().startsWith('l') && o->parent() == f.pnlGeneral;
    EXPECT_EQ(objects, shownKinds);

    // A reading of 12 mA on the supply temperature: (12-4)*(150-0)/(20-4).
    const int key = keyOf(s, "Т подачи");
    s.db.exec(QStringLiteral("UPDATE main SET value = 12, datetime = NOW() WHERE autoinc = %1;"
                             "UPDATE main SET value = 1, datetime = NOW() WHERE name = 'Авария насоса 1';"
                             "UPDATE main SET value = 37.5 WHERE name = 'Уровень бака';").arg(key));
    // One tick shows the values and evaluates the alarms in turn.
    f.tUpdMnemoTimer();
    EXPECT_EQ(label->text(), "Т подачи=75.0");
    EXPECT_EQ(lamp->brushColor(), QColor(255, 0, 0));   // color1 255
    // 37.5 is rounded to 38 on the bar.
    EXPECT_EQ(bar->progress(), 38);
    // Set-point 70 ± 10 from row 9001: 75 lies inside; limits 40..95 hold.
    EXPECT_EQ(s.db.rows(QStringLiteral("SELECT alarm_min, alarm_max, alarm_dt, alarm, alarm_ref FROM main "
                                       "WHERE autoinc = %1").arg(key)),
              QStringList{"0|0|0|0|0"});
    // The pump-failure lamp's value of 1 raises its alarm.
    EXPECT_EQ(s.db.scalar("SELECT alarm FROM main WHERE name = 'Авария насоса 1'").toInt(), 1);
    // Rows never read are stale.
    EXPECT_EQ(s.db.scalar("SELECT alarm_dt FROM main WHERE name = 'Импульсы'").toInt(), 1);
    // A clean tick opens no failure box.
    EXPECT_FALSE(dialogs::failureBoxOpen());
}

// The grid shows each row's formula result in value_calc. A formula with an unknown variable gives
// null there, not a failure. Storing a variable reloads the variables and recomputes the results.
TEST(DiagramWindow, ResultColumnAndVariablesStoredInTheirGrid)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    openTablePages(f);
    s.db.exec("UPDATE main SET value = 12 WHERE name = 'Т подачи';"
              "UPDATE main SET formula = 'X*K' WHERE name = 'Импульсы';");
    Dataset &main = f.datasets->ZTmain;
    main.refresh();
    auto rowOf = [&](const char *name) {
        for (int r = 0; r < main.rowCount(); ++r)
            if (main.field(r, "name").toString() == QString::fromUtf8(name))
                return r;
        return -1;
    };
    EXPECT_EQ(main.field(rowOf("Т подачи"), "value_calc"), QVariant(75.0));
    EXPECT_TRUE(main.field(rowOf("Импульсы"), "value_calc").isNull());   // K is unknown
    auto *grid = qobject_cast<DataGrid *>(f.rxdbgMain);
    // The grid shows 75.0 as "75".
    EXPECT_EQ(grid->cellText(rowOf("Т подачи"), grid->columnOf("value_calc")), "75");

    // Storing a variable in its grid reloads the variables: S0 4 -> 5.
    auto *variables = qobject_cast<DataGrid *>(f.rxdbgPeremens);
    ASSERT_TRUE(variables->goToRow(0));
    ASSERT_EQ(variables->cellText(0, variables->columnOf("perem")), "S0");
    variables->model()->setData(variables->model()->index(0, variables->columnOf("value")), 5);
    ASSERT_TRUE(variables->post());
    EXPECT_EQ(variables->state(), DataGrid::State::Browse);
    // The reloaded value sits at index 1 of the variable values.
    EXPECT_EQ(f.Formul->formulaVarValues.value(1), 5.0);
    EXPECT_EQ(main.field(rowOf("Т подачи"), "value_calc"), QVariant(70.0));
    EXPECT_FALSE(dialogs::failureBoxOpen()) << dialogs::failureBoxText().toStdString();
}

// Because one row has an empty formula, every tick fails at it. The failures share one box and are
// each logged, and no tick reaches the alarm evaluation.
TEST(DiagramWindow, FailingRowReportsInOneBoxAndSkipsTheAlarms)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    f.SynEdit1->clearLog();
    s.db.exec("UPDATE main SET formula = '' WHERE name = 'ВСЭ 7359 мощность';");
    // The real timer, fast: each tick fails at that row.
    f.timers->tUpdMnemo->start(0);
    QElapsedTimer clock;
    clock.start();
    // Drives the zero-interval timer through the event loop until three log lines appear, giving
    // up after 30 s.
    while (f.SynEdit1->lines().size() < 3 && clock.elapsed() < 30000)
        QCoreApplication::processEvents();
    f.timers->tUpdMnemo->stop();
    EXPECT_TRUE(dialogs::failureBoxOpen());
    // Repeated failures reuse the one open box instead of stacking new ones.
    EXPECT_EQ(visibleMessageBoxes(), 1);
    EXPECT_EQ(dialogs::failureBoxText(), "Expression is empty.");
    ASSERT_GE(f.SynEdit1->lines().size(), 3);
    EXPECT_TRUE(f.SynEdit1->lines().last().endsWith("[ERR]: Expression is empty."));
    // No tick got to the alarm evaluation.
    EXPECT_EQ(s.db.scalar("SELECT SUM(alarm_min + alarm_max + alarm_dt + alarm + alarm_ref) FROM main").toInt(), 0);
    dialogs::closeFailureBox();
}

// The grid starts on the last row. After a new alarm and a refresh it shows one more row, with the
// new alarm at row 0 and the cursor moved there.
TEST(DiagramWindow, AlarmListRefresh)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    openTablePages(f);
    auto *grid = qobject_cast<DataGrid *>(f.rxdbgAlarm);
    const int rows = f.datasets->ZQAlarm.rowCount();
    ASSERT_TRUE(grid->goToRow(rows - 1));
    s.db.exec("INSERT INTO alarm (alarm, datetime, type, color) VALUES ('Новая авария', NOW(), 1, 255);");
    f.tAlarmTimer();
    EXPECT_EQ(f.datasets->ZQAlarm.rowCount(), rows + 1);
    EXPECT_EQ(grid->currentViewRow(), 0);
    EXPECT_EQ(grid->cellText(0, grid->columnOf("alarm")), "Новая авария");
}

// The update gives every row a value and a min, so any pass that still ran would change the label
// or set alarm_min. With the connection closed, the build, the tick, "Вывести" and the alarm
// refresh all leave things as they were, and the deleted object stays gone.
TEST(DiagramWindow, ClosedConnectionLeavesTheDiagramAlone)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    QWidget *released = objectOf(s, "Импульсы");
    auto *label = qobject_cast<QLabel *>(objectOf(s, "Т подачи"));
    ASSERT_TRUE(released && label);
    const QString shown = label->text();
    delete released;
    s.db.exec("UPDATE main SET value = 12, min = 100;");

    f.btnDBDisconnectClick();
    f.createObj_izBase();
    f.tUpdMnemoTimer();
    f.Button18Click();
    f.tAlarmTimer();
    EXPECT_FALSE(f.ZConNiz->connected());
    EXPECT_FALSE(objectOf(s, "Импульсы"));
    EXPECT_EQ(label->text(), shown);
    EXPECT_EQ(s.db.scalar("SELECT SUM(alarm_min) FROM main").toInt(), 0);
    EXPECT_FALSE(dialogs::failureBoxOpen());
}

TEST(DiagramWindow, EditorPanelHoldsItsControlsInOrder)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    f.pnlEditor->show();
    // The layout is activated so the children have their final y before sorting.
    f.pnlEditor->layout()->activate();
    QList<QWidget *> controls = f.pnlEditor->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    std::sort(controls.begin(), controls.end(), [](QWidget *a, QWidget *b) { return a->y() < b->y(); });
    QStringList seen;
    for (QWidget *w : controls) {
        QString text;
        if (auto *b = qobject_cast<QAbstractButton *>(w))
            text = b->text();
        else if (auto *l = qobject_cast<QLabel *>(w))
            text = l->text();
        // Labels have no object name, so only their text remains after trimming the leading space.
        seen << (w->objectName() + ' ' + text).trimmed();
    }
    EXPECT_EQ(seen, QStringList({"cbEditPosition Редактирование", "cbDelete Удалить", "Размер шрифта", "SpinEdit_Font",
                                 "Радиус индикаторов", "SpinEdit_radius", "BitBtn1 Пересоздать", "BitBtn8 Создать",
                                 "BitBtn2 Создать из базы", "BitBtn4 Стереть", "BitBtn3 Сохранить координаты",
                                 "Button24 Show", "Button18 Вывести", "BitBtn5 Отобразить значения",
                                 "CheckBox4 Show_refs"}));
    EXPECT_EQ(f.SpinEdit_Font->value(), 12);
    EXPECT_EQ(f.SpinEdit_Font->minimum(), 1);
    EXPECT_EQ(f.SpinEdit_radius->value(), 20);
    EXPECT_EQ(f.SpinEdit_radius->minimum(), 1);
    EXPECT_FALSE(f.cbEditPosition->isChecked());
    EXPECT_FALSE(f.cbDelete->isChecked());
}

// Once the password is entered, the set-point editors and captions show with their stored values.
// An Up key stores the new set-point in `ref` at once. The rack simulator's next "$" gets the new
// value first in the answer, and the editor panel's "Show" shows the controls again with 71.
TEST(DiagramWindow, SetPointPageStoresTheOperatorsChangeForTheRack)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    f.show();
    auto *supply = qobject_cast<SpinEdit *>(objectOf(s, "Уставка Т подачи"));
    auto *mode = qobject_cast<SpinEdit *>(objectOf(s, "Режим"));
    ASSERT_TRUE(supply && mode);
    auto *caption = qobject_cast<QLabel *>(f.FindComponentEx(QStringLiteral("Form1.c%1").arg(keyOf(s, "Режим"))));
    ASSERT_TRUE(caption);
    EXPECT_FALSE(supply->isVisible());

    f.btnShowRefClick();
    f.edtPass->setText("1111");
    f.btnNumEnterClick();
    EXPECT_TRUE(supply->isVisible());
    EXPECT_TRUE(caption->isVisible());
    EXPECT_EQ(supply->value(), 70);
    EXPECT_EQ(mode->value(), 0);

    // The operator steps the supply set-point up by one.
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    QApplication::sendEvent(supply, &up);
    EXPECT_EQ(s.db.scalar("SELECT ref FROM main WHERE name = 'Уставка Т подачи'").toInt(), 71);

    // The rack's next "$" is answered with the new value.
    RackSim sim;
    // Points the rack's port at the simulator before the port is opened.
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'corzina';")
                  .arg(QString::fromStdString(sim.slavePath())));
    f.btnActiveCorzinaClick();
    ASSERT_TRUE(f.SSCorzina->isOpen());
    sim.sendMessage(true);
    QElapsedTimer clock;
    clock.start();
    // Waits up to 10 s for the answer, running events so the port is read.
    while (sim.answers().empty() && clock.elapsed() < 10000)
        QCoreApplication::processEvents();
    EXPECT_EQ(sim.answers(), std::vector<std::string>{"71,35,0"});

    f.btnShowGeneralClick();
    EXPECT_FALSE(supply->isVisible());
    EXPECT_FALSE(caption->isVisible());
    f.findChild<QPushButton *>("Button24")->click();   // "Show" on the editor panel
    EXPECT_TRUE(supply->isVisible());
    EXPECT_EQ(supply->value(), 71);
}

// Delete mode still removes an object after the editor panel is closed. Save then reports "Done!"
// and leaves the removed object's row as it was. "Создать" builds only the missing object at (5,
// 5) with the panel's font size and writes that layout back to its row.
TEST(DiagramWindow, EditorButtonsAndDeleteModeWithThePanelHidden)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    f.show();
    QStringList informed;
    dialogs::setInformHandler([&](const QString &text) { informed << text; });
    const int key = keyOf(s, "Т подачи");
    const QString row = QStringLiteral("SELECT `left`, `top`, fontsize FROM main WHERE autoinc = %1").arg(key);
    const QStringList stored = s.db.rows(row);

    // Delete mode left on after the panel was closed.
    f.cbDelete->setChecked(true);
    ASSERT_TRUE(f.pnlEditor->isHidden());
    QWidget *label = objectOf(s, "Т подачи");
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        // Press and release are built here by hand so that the release carries no held button.
        QMouseEvent e(type, QPointF(2, 2), label->mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(label, &e);
    }
    EXPECT_FALSE(objectOf(s, "Т подачи"));
    f.cbDelete->setChecked(false);

    f.findChild<QPushButton *>("BitBtn3")->click();   // "Сохранить координаты"
    EXPECT_EQ(informed, QStringList{"Done!"});
    EXPECT_EQ(s.db.rows(row), stored);

    f.SpinEdit_Font->setValue(14);
    f.findChild<QPushButton *>("BitBtn8")->click();   // "Создать": the one missing object
    ASSERT_TRUE(objectOf(s, "Т подачи"));
    EXPECT_EQ(objectOf(s, "Т подачи")->pos(), QPoint(5, 5));
    EXPECT_EQ(s.db.rows(row), QStringList{"5|5|14"});

    // "Пересоздать" reports its failure in the one box.
    s.db.exec("ALTER TABLE main MODIFY `type` VARCHAR(20);"
              "UPDATE main SET `type` = 'x' WHERE name = 'Т обратки';");
    f.findChild<QPushButton *>("BitBtn1")->click();
    EXPECT_TRUE(dialogs::failureBoxOpen());
    dialogs::closeFailureBox();
    // Removes the handler so it does not outlive this test.
    dialogs::setInformHandler(nullptr);
}
