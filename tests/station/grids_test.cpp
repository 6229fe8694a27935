// The administrator's table pages: grids over the local datasets with their
// navigators, editing, pick lists, masked codes, lookups, the grid's dialogs
// and quick search, and the grids following the connection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include "services/columns.h"
#include "services/dialogs.h"
#include "services/localdatasets.h"
#include "station/form1.h"
#include "support/station_fixture.h"
#include "widgets/datagrid.h"

namespace {

// Grids are built only when their page first shows. If the grid is missing, the table pages are
// opened and the lookup tried again. EXPECT rather than ASSERT lets it return null to the caller,
// which checks.
DataGrid *gridOf(Form1 &f, const char *name)
{
    if (!f.findChild<DataGrid *>(QLatin1String(name)))
        openTablePages(f);
    auto *grid = f.findChild<DataGrid *>(QLatin1String(name));
    EXPECT_NE(grid, nullptr) << name;
    return grid;
}

// Looks up a navigator the same way as gridOf looks up a grid.
GridNavigator *navigatorOf(Form1 &f, const char *name)
{
    if (!f.findChild<GridNavigator *>(QLatin1String(name)))
        openTablePages(f);
    auto *nav = f.findChild<GridNavigator *>(QLatin1String(name));
    EXPECT_NE(nav, nullptr) << name;
    return nav;
}

// The button must exist and be enabled before it is clicked, so a test cannot click a disabled
// button without noticing. The ASSERTs return from this function only, and the test goes on.
void press(GridNavigator *nav, const char *button)
{
    QToolButton *b = nav->button(button);
    ASSERT_NE(b, nullptr) << button;
    ASSERT_TRUE(b->isEnabled()) << button;
    b->click();
}

// The grid's column titles, read from the model's horizontal header.
QStringList titles(DataGrid *grid)
{
    QStringList result;
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        result << grid->model()->headerData(c, Qt::Horizontal).toString();
    return result;
}

// Runs pending deleteLater calls. A closed editor then stops being a child of the viewport, so a
// later findChild finds the new editor and not the old one.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Opens the cell's editor as a double click would.
template <class Editor>
Editor *openEditor(DataGrid *grid, int viewRow, int column)
{
    // Moving to the row first may store the row being left, as the grid does on any move.
    EXPECT_TRUE(grid->goToRow(viewRow, column));
    flushDeletes();
    // Opens the cell's delegate editor, which findChild then finds in the viewport.
    grid->edit(grid->model()->index(viewRow, column));
    auto *editor = grid->viewport()->findChild<Editor *>();
    EXPECT_NE(editor, nullptr);
    return editor;
}

// Types text as keys on a keyboard would.
void typeKeys(QWidget *target, const QString &text)
{
    for (const QChar ch : text) {
        // A key event that carries only text. A line edit inserts the text as it would for a real
        // key.
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(target, &press);
    }
}

void sendCtrl(QWidget *target, Qt::Key key)
{
    // Sends a Ctrl shortcut straight to the grid.
    QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
    QApplication::sendEvent(target, &press);
}

// The rows of a table as the tests compare them.
QString one(TestDatabase &db, const QString &sql)
{
    // A single row compares as its text. Several rows are joined with ";", so an unexpected second
    // row shows in the failure.
    const QStringList rows = db.rows(sql);
    return rows.size() == 1 ? rows[0] : rows.join(";");
}

// Replaces the confirmation dialog for its lifetime. Each question is recorded, and answer is
// returned. The destructor removes the handler, so it must outlive the deletes it answers.
struct ConfirmRecorder {
    ConfirmRecorder()
    {
        dialogs::setConfirmHandler([this](const QString &text) {
            asked << text;
            return answer;
        });
    }
    ~ConfirmRecorder() { dialogs::setConfirmHandler(nullptr); }
    QStringList asked;
    bool answer = false;
};

} // namespace

// Grids are built when their page first shows, and only while the admin panel is visible. A page
// shown again keeps its grid.
TEST(TablePages, GridsAreMadeWhenTheirPageFirstShows)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // The names of the grids built so far, sorted and joined, for a whole-list comparison.
    auto made = [&f] {
        QStringList names;
        for (DataGrid *g : f.findChildren<DataGrid *>())
            names << g->objectName();
        names.sort();
        return names.join(' ');
    };
    // Not at start, and not for the page "Админ" that the panel opens on.
    EXPECT_EQ(made(), "");
    EXPECT_TRUE(f.findChildren<GridNavigator *>().isEmpty());
    // Showing the panel alone builds no grid, because its first page is "Админ".
    f.pnlAdmin->show();
    EXPECT_EQ(made(), "");
    EXPECT_EQ(f.rxdbgMain, nullptr);

    // "Настройки" shows "Таблица" / "Основная".
    f.PageControl1->setCurrentIndex(0);
    // Page 0 of PageControl1 shows the first table page, so the main grid is built and stored in
    // rxdbgMain.
    EXPECT_EQ(made(), "rxdbgMain");
    EXPECT_EQ(f.rxdbgMain, f.findChild<DataGrid *>("rxdbgMain"));
    // The tool bar stands over the grid, the navigator under it.
    auto *layout = f.rxdbgMain->parentWidget()->layout();
    EXPECT_EQ(layout->indexOf(f.ToolBar1), 0);
    EXPECT_EQ(layout->indexOf(f.rxdbgMain), 1);
    EXPECT_EQ(layout->indexOf(f.findChild<GridNavigator *>("DBNavigator2")), 2);

    auto *tables = f.findChild<QTabWidget *>("PageControl3");
    // The page index follows the caption order checked in the next test.
    tables->setCurrentIndex(7);   // "Объект"
    EXPECT_EQ(made(), "rxdbgMain rxdbgObject");
    // A page chosen while the panel is closed waits for the panel.
    f.pnlAdmin->hide();
    // Chosen while the panel is hidden: no grid is built until the panel shows.
    tables->setCurrentIndex(2);   // "Переменные"
    EXPECT_EQ(made(), "rxdbgMain rxdbgObject");
    f.pnlAdmin->show();
    EXPECT_EQ(made(), "rxdbgMain rxdbgObject rxdbgPeremens");
    // The second settings page holds the modem grid.
    f.findChild<QTabWidget *>("PageControl2")->setCurrentIndex(1);   // "Устройства"
    EXPECT_EQ(made(), "rxdbgMain rxdbgObject rxdbgPeremens rxdbgmodem");
    // Shown again, a page keeps its grid.
    tables->setCurrentIndex(0);
    // Showing pages again builds no second grid.
    f.findChild<QTabWidget *>("PageControl2")->setCurrentIndex(0);
    EXPECT_EQ(f.findChildren<DataGrid *>().size(), 4);

    // A grid made late shows its table as the start-up opened it.
    EXPECT_EQ(gridOf(f, "rxdbgmodem")->rowCount(), 3);
}

// Checks the captions of both page controls. For each grid it checks the titles, the navigator
// just below the grid, the navigator's ten buttons and the grid's start state. It then checks the
// main grid's formatting, the computed column and the check-box columns.
TEST(TablePages, PagesGridsColumnsAndNavigators)
{
    StationUnderTest s;
    Form1 &f = *s.form;

    auto *pages = f.findChild<QTabWidget *>("PageControl3");
    ASSERT_NE(pages, nullptr);
    QStringList captions;
    for (int i = 0; i < pages->count(); ++i)
        captions << pages->tabText(i);
    // The tests above index pages by this order: 2 is "Переменные", 7 is "Объект".
    EXPECT_EQ(captions, (QStringList{"Основная", "Формулы", "Переменные", "Тип кнопок", "Аварии", "Виды слотов",
                                     "Корзина", "Объект"}));
    auto *settings = f.findChild<QTabWidget *>("PageControl2");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->tabText(0), "Таблица");
    EXPECT_EQ(settings->tabText(1), "Устройства");

    struct Page {
        const char *grid;
        const char *navigator;
        QStringList titles;
    };
    // Titles come from each grid's columns, in the grid's order.
    const QList<Page> expected = {
        {"rxdbgMain", "DBNavigator2",
         {"autoinc", "ON/OFF", "vivod", "chart", "localarhiv", "Номер", "Слот", "ID", "Описание", "Формула",
          "Формула подстановкой", "Значение", "Результат", "Время", "Тип", "Тип подстановкой", "ref", "ref_enable",
          "Цвет до", "Цвет после", "Минимум", "Максимум", "ref_id", "ref_minmax", "top", "left", "width", "height",
          "fontsize"}},
        {"rxdbgFormuls", "DBNavigator3", {"formula"}},
        {"rxdbgPeremens", "DBNavigator4", {"perem", "value", "id"}},
        {"rxdbgdbtype", "DBNavigator5", {"description", "number"}},
        {"rxdbgAlarm", "DBNavigator6", {"alarm", "datetime", "type", "color"}},
        {"RxDBGrid7", "DBNavigator7", {"device", "count", "dlina"}},
        {"rxdbgCorzina", "DBNavigator8", {"dev", "num", "dev_look", "col_look", "dlina_look"}},
        {"rxdbgObject", "DBNavigator10", {"name", "id", "password", "adminpass", "energy", "bkt7_enable", "bkt7_dt_start"}},
        {"rxdbgmodem", "DBNavigator1",
         {"NAME", "DEVICE", "BAUDRATE", "DATABITS", "STOPBITS", "PARITY", "FLOWCONTROL", "RTSDTS"}},
    };
    for (const Page &p : expected) {
        DataGrid *grid = gridOf(f, p.grid);
        GridNavigator *nav = navigatorOf(f, p.navigator);
        ASSERT_TRUE(grid && nav);
        EXPECT_EQ(titles(grid), p.titles) << p.grid;
        // The navigator sits on the same page, below its grid.
        EXPECT_EQ(nav->parentWidget(), grid->parentWidget()) << p.grid;
        auto *layout = grid->parentWidget()->layout();
        // The navigator directly follows its grid in the page layout.
        EXPECT_EQ(layout->indexOf(nav), layout->indexOf(grid) + 1) << p.grid;
        EXPECT_EQ(nav->findChildren<QToolButton *>().size(), 10) << p.navigator;
        EXPECT_EQ(grid->state(), DataGrid::State::Browse) << p.grid;
    }

    DataGrid *main = gridOf(f, "rxdbgMain");
    // The key column is hidden but keeps its title.
    EXPECT_TRUE(main->isColumnHidden(main->columnOf("autoinc")));
    // The grid shows every row of main.
    EXPECT_EQ(main->rowCount(), s.db.scalar("SELECT COUNT(*) FROM main").toInt());
    // Slot 3, channel 1: min 40, max 95, shown with one decimal.
    int row = -1;
    // Finds the row by its name. The last match wins.
    for (int r = 0; r < main->rowCount(); ++r)
        if (main->cellText(r, main->columnOf("name")) == "Т подачи")
            row = r;
    ASSERT_GE(row, 0);
    // The limits are shown with one decimal.
    EXPECT_EQ(main->cellText(row, main->columnOf("min")), "40.0");
    EXPECT_EQ(main->cellText(row, main->columnOf("max")), "95.0");
    EXPECT_EQ(main->cellText(row, main->columnOf("formula1")), "((X-S0)*(T1-T0)/(S1-S0))");
    // The computed result, (0-S0)*(T1-T0)/(S1-S0) for the empty value: on
    // light green, not editable.
    const QModelIndex result = main->model()->index(row, main->columnOf("value_calc"));
    // The computed result for the empty value. It is shaded light green and cannot be edited.
    EXPECT_EQ(result.data().toString(), "-37.5");
    EXPECT_EQ(result.data(Qt::BackgroundRole).value<QBrush>().color(), QColor(0xCC, 0xFF, 0xCC));
    EXPECT_FALSE(result.flags() & Qt::ItemIsEditable);
    // Flag columns are check boxes.
    for (const char *flagColumn : {"enable", "vivod", "chart", "localarhiv", "ref_enable"}) {
        const QModelIndex cell = main->model()->index(row, main->columnOf(flagColumn));
        EXPECT_TRUE(cell.flags() & Qt::ItemIsUserCheckable) << flagColumn;
        EXPECT_FALSE(cell.flags() & Qt::ItemIsEditable) << flagColumn;
        EXPECT_TRUE(cell.data(Qt::CheckStateRole).isValid()) << flagColumn;
    }
    // The row is enabled and not charted.
    EXPECT_EQ(main->model()->index(row, main->columnOf("enable")).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(main->model()->index(row, main->columnOf("chart")).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    DataGrid *object = gridOf(f, "rxdbgObject");
    // The object table's flag columns are check boxes too.
    for (const char *flagColumn : {"energy", "bkt7_enable"})
        EXPECT_TRUE(object->model()->index(0, object->columnOf(flagColumn)).flags() & Qt::ItemIsUserCheckable);
    DataGrid *modem = gridOf(f, "rxdbgmodem");
    // So is rtsdts in the modem table.
    EXPECT_TRUE(modem->model()->index(0, modem->columnOf("rtsdts")).flags() & Qt::ItemIsUserCheckable);
}

// A row inserted from the navigator gets its key from the database when it is stored. An untouched
// new row that is left or cancelled is dropped without a write.
TEST(TablePages, NavigatorInsertGetsItsKeyFromTheDatabase)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    TestDatabase &db = s.db;
    DataGrid *grid = gridOf(f, "rxdbgMain");
    GridNavigator *nav = navigatorOf(f, "DBNavigator2");
    const int rows = grid->rowCount();
    // The key the database hands out next, assuming the counter follows the highest key.
    const int nextKey = db.scalar("SELECT MAX(autoinc) FROM main").toInt() + 1;
    const int keyColumn = grid->columnOf("autoinc");

    // Insert and post at once: a row with the table's defaults throughout.
    ASSERT_TRUE(grid->goToRow(3));
    // The new row goes in at the current position, so the current row stays 3.
    press(nav, "nbInsert");
    EXPECT_EQ(grid->state(), DataGrid::State::Insert);
    EXPECT_EQ(grid->rowCount(), rows + 1);
    EXPECT_EQ(grid->currentViewRow(), 3);
    // No key yet: it exists only once the row is stored.
    EXPECT_EQ(grid->cellText(3, keyColumn), "");
    // Inserting alone writes nothing.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM main").toInt(), rows);   // nothing stored yet
    // Posting stores the row with the table's defaults.
    press(nav, "nbPost");
    EXPECT_EQ(grid->state(), DataGrid::State::Browse);
    // Flags default to 0, and the other columns stay NULL.
    EXPECT_EQ(one(db, QStringLiteral("SELECT enable, vivod, number, slot, name, ref_enable, alarm FROM main "
                                     "WHERE autoinc = %1").arg(nextKey)),
              "0|0|NULL|NULL|NULL|0|0");
    EXPECT_EQ(grid->rowCount(), rows + 1);
    // After the post, the grid shows the key the database gave.
    EXPECT_EQ(grid->cellText(grid->currentViewRow(), keyColumn), QString::number(nextKey));

    // Insert, type a name, move to another row: stored with the next key.
    press(nav, "nbInsert");
    // A second insert, with a name typed into it.
    auto *edit = openEditor<QLineEdit>(grid, grid->currentViewRow(), grid->columnOf("name"));
    ASSERT_NE(edit, nullptr);
    typeKeys(edit, "Новая");
    const int newRow = grid->currentViewRow();
    // Moves to row 0, or to row 1 when the new row is row 0, so the move really leaves the new
    // row.
    ASSERT_TRUE(grid->goToRow(newRow == 0 ? 1 : 0));
    EXPECT_EQ(grid->state(), DataGrid::State::Browse);
    // Leaving the row stored it with the next key.
    EXPECT_EQ(one(db, QStringLiteral("SELECT name, enable, number FROM main WHERE autoinc = %1").arg(nextKey + 1)),
              "Новая|0|NULL");

    // A new row left unchanged is dropped; nothing is written.
    press(nav, "nbInsert");
    // The untouched new row is in the view but not in the table.
    EXPECT_EQ(grid->rowCount(), rows + 3);
    // Leaving it drops it, with no write.
    ASSERT_TRUE(grid->next());
    EXPECT_EQ(grid->rowCount(), rows + 2);
    EXPECT_EQ(grid->state(), DataGrid::State::Browse);
    // Insert then Cancel also drops the row.
    press(nav, "nbInsert");
    press(nav, "nbCancel");
    EXPECT_EQ(grid->rowCount(), rows + 2);
    // Only the two stored rows were added to the table.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM main").toInt(), rows + 2);
    // No step above raised the failure box.
    EXPECT_FALSE(dialogs::failureBoxOpen()) << dialogs::failureBoxText().toStdString();
}

// The modem grid shows each setting as a name from a fixed list and stores its position in the
// list.
TEST(TablePages, ModemSettingsShownByNameStoredAsOrdinal)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    DataGrid *grid = gridOf(f, "rxdbgmodem");
    GridNavigator *nav = navigatorOf(f, "DBNavigator1");
    // Row "corzina": 9600 baud, 8 data bits, one stop bit, no parity, no flow control, DTR/RTS on.
    QStringList shown;
    // The first eight columns of row "corzina". The RTS/DTR column is a check box, so its text is
    // empty.
    for (int c = 0; c < 8; ++c)
        shown << grid->cellText(0, c);
    EXPECT_EQ(shown, (QStringList{"corzina", "/dev/ttyUSB0", "br__9600", "db8bits", "sbOne", "pNone", "fcNone", ""}));

    // Baud rates come from a list of 13 fixed names, and no other text can be typed.
    auto *box = openEditor<QComboBox>(grid, 0, grid->columnOf("baudrate"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isEditable());
    ASSERT_EQ(box->count(), 13);
    EXPECT_EQ(box->itemText(0), "br___300");
    EXPECT_EQ(box->itemText(12), "br921600");
    EXPECT_EQ(box->currentText(), "br__9600");
    // Position 9 in the list.
    box->setCurrentIndex(9);
    press(nav, "nbPost");
    // The table stores 9, and the grid shows the name at that position.
    EXPECT_EQ(one(s.db, "SELECT baudrate FROM modem WHERE name = 'corzina'"), "9");
    EXPECT_EQ(grid->cellText(0, grid->columnOf("baudrate")), "br115200");

    // Every list stores the position of the name chosen.
    struct Pick {
        const char *column;
        int position;
        const char *name;
    };
    // Each pick is made on row 1 and stays in the grid until the row is left.
    for (const Pick &p : {Pick{"databits", 3, "db5bits"}, Pick{"stopbits", 1, "sbTwo"}, Pick{"parity", 4, "pSpace"},
                          Pick{"flowcontrol", 2, "fcHardware"}}) {
        auto *list = openEditor<QComboBox>(grid, 1, grid->columnOf(p.column));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->itemText(p.position), p.name);
        list->setCurrentIndex(p.position);
    }
    // Unticks RTS/DTR on the same row.
    grid->model()->setData(grid->model()->index(1, grid->columnOf("rtsdts")), Qt::Unchecked, Qt::CheckStateRole);
    // Leaving the row stores every pick at once.
    ASSERT_TRUE(grid->first());   // leaving the row stores it
    // The positions chosen are 3, 1, 4 and 2, RTS/DTR is stored as 0, and the baud rate keeps its
    // 5.
    EXPECT_EQ(one(s.db, "SELECT databits, stopbits, parity, flowcontrol, rtsdts, baudrate FROM modem WHERE name = 'bkt'"),
              "3|1|4|2|0|5");

    // A stored ordinal outside the list is shown as it is.
    s.db.exec("UPDATE modem SET parity = 7 WHERE name = 'qvor';");
    // Reads the table again to pick up the change made behind the grid.
    press(nav, "nbRefresh");
    // 7 has no name in the list, so the number itself is shown.
    EXPECT_EQ(grid->cellText(2, grid->columnOf("parity")), "7");
}

// A post the database refuses shows its message, keeps the row in edit with the typed text, and
// does not let the row be left. Cancel restores the row, and the table stays as it was.
TEST(TablePages, RefusedEditStaysInEditAndWritesNothing)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    TestDatabase &db = s.db;
    DataGrid *grid = gridOf(f, "rxdbgMain");
    GridNavigator *nav = navigatorOf(f, "DBNavigator2");
    // The whole table as text, for the checks that nothing was written.
    const QString before = db.rows("SELECT * FROM main ORDER BY autoinc").join("\n");

    struct Case {
        const char *column;
        const char *typed;
        const char *dbText;   // part of the database's own message
    };
    // Each case is refused by the database, not by the grid: text in an integer, a value with a
    // comma and trailing letters, 31 February, and a colour too big for its column. dbText is a
    // piece of the server's message that must show in the box.
    for (const Case &c : {Case{"number", "abc", "Incorrect integer value"}, Case{"value", "1,5x", "value"},
                          Case{"datetime", "31.02.2024 10:00:00", "Incorrect datetime value"},
                          Case{"color0", "99999999999", "color0"}}) {
        SCOPED_TRACE(c.column);
        const int column = grid->columnOf(c.column);
        auto *edit = openEditor<QLineEdit>(grid, 2, column);
        ASSERT_NE(edit, nullptr);
        // Selecting first makes typing replace the old text.
        edit->selectAll();
        typeKeys(edit, QString::fromUtf8(c.typed));
        press(nav, "nbPost");
        // The refusal shows in the failure box.
        ASSERT_TRUE(dialogs::failureBoxOpen());
        EXPECT_TRUE(dialogs::failureBoxText().contains(c.dbText)) << dialogs::failureBoxText().toStdString();
        dialogs::closeFailureBox();
        // The row stays in edit with the text as typed.
        EXPECT_EQ(grid->state(), DataGrid::State::Edit);
        EXPECT_EQ(grid->cellText(2, column), QString::fromUtf8(c.typed));
        // The row cannot be left while its post fails.
        EXPECT_FALSE(grid->goToRow(5));
        EXPECT_EQ(grid->currentViewRow(), 2);
        // Closes the box the failed move may have opened.
        dialogs::closeFailureBox();
        // Cancel gives up the edit and restores the row.
        press(nav, "nbCancel");
        EXPECT_EQ(grid->state(), DataGrid::State::Browse);
        // Nothing reached the table.
        EXPECT_EQ(db.rows("SELECT * FROM main ORDER BY autoinc").join("\n"), before);
    }

    // What reads as the column's type is stored as such.
    const QString key = grid->cellText(2, grid->columnOf("autoinc"));
    // Four edits on one row. Spaces around a number are ignored, a day.month.year date is read as
    // such, an emptied integer cell becomes NULL, and text is kept.
    for (auto [column, typed] : {std::pair{"value", " 2.5 "}, std::pair{"datetime", "01.02.2024 10:11:12"},
                                 std::pair{"number", ""}, std::pair{"name", "Текст 1"}}) {
        auto *edit = openEditor<QLineEdit>(grid, 2, grid->columnOf(column));
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        // A line edit given empty text gets no key events, so del clears the selected text
        // instead.
        if (QString::fromUtf8(typed).isEmpty())
            edit->del();
        else
            typeKeys(edit, QString::fromUtf8(typed));
    }
    // The formula column offers a pick list. Item 1 is "-X+1".
    auto *pick = openEditor<QComboBox>(grid, 2, grid->columnOf("formula1"));
    ASSERT_NE(pick, nullptr);
    EXPECT_EQ(pick->itemText(1), "-X+1");
    pick->setCurrentIndex(1);
    // One post stores all the edits of the row.
    press(nav, "nbPost");
    EXPECT_FALSE(dialogs::failureBoxOpen());
    // The value is stored as 2.5, the date with its time, the emptied number as NULL, and the name
    // and formula as given.
    EXPECT_EQ(one(db, "SELECT value, datetime, number, name, formula1 FROM main WHERE autoinc = " + key),
              "2.5|2024-02-01T10:11:12.000|NULL|Текст 1|-X+1");
}

// The after-post callback runs once for each row stored from the grid. A cancelled edit and a
// dropped new row run it not at all.
TEST(TablePages, EveryStoredRowRunsTheAfterPostEvent)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    int posts = 0;
    // Counts each stored row.
    f.datasets->ZTperemens.setAfterPost([&posts] { ++posts; });
    DataGrid *grid = gridOf(f, "rxdbgPeremens");
    GridNavigator *nav = navigatorOf(f, "DBNavigator4");

    auto *edit = openEditor<QLineEdit>(grid, 0, grid->columnOf("value"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    typeKeys(edit, "4.5");
    press(nav, "nbPost");
    // Posting the edit stores it and runs the callback once.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(one(s.db, "SELECT value FROM peremens WHERE perem = 'S0'"), "4.5");

    // An untouched new row posted explicitly is stored too, with every column NULL, and runs the
    // callback.
    press(nav, "nbInsert");
    press(nav, "nbPost");
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(s.db.rows("SELECT perem, value, id FROM peremens WHERE perem IS NULL"), QStringList{"NULL|NULL|NULL"});
    // The table's rows plus the one just stored.
    EXPECT_EQ(grid->rowCount(), 7);

    // Edit then Cancel stores nothing.
    press(nav, "nbEdit");
    EXPECT_EQ(grid->state(), DataGrid::State::Edit);
    press(nav, "nbCancel");
    // A new row left by moving away is dropped without a post.
    press(nav, "nbInsert");
    ASSERT_TRUE(grid->first());
    // Still two posts, and still seven rows.
    EXPECT_EQ(posts, 2);
    EXPECT_EQ(s.db.scalar("SELECT COUNT(*) FROM peremens").toInt(), 7);
}

// A new row the database refuses stays in insert with its text, and nothing is written. Once its
// missing value is typed, it posts.
TEST(TablePages, RefusedInsertStaysInInsert)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // device now has no default, so a row without it is refused.
    s.db.exec("ALTER TABLE device_type MODIFY device VARCHAR(255) NOT NULL;");
    DataGrid *grid = gridOf(f, "RxDBGrid7");
    GridNavigator *nav = navigatorOf(f, "DBNavigator7");

    // Posted untouched: the table has no default for the type name.
    press(nav, "nbInsert");
    // Posting the untouched row fails on device.
    press(nav, "nbPost");
    ASSERT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(dialogs::failureBoxText().contains("device")) << dialogs::failureBoxText().toStdString();
    dialogs::closeFailureBox();
    EXPECT_EQ(grid->state(), DataGrid::State::Insert);
    // The failed new row is still shown, next to the seven stored ones.
    EXPECT_EQ(grid->rowCount(), 8);

    // Posted with the count only: refused as well, the row still in insert.
    auto *edit = openEditor<QLineEdit>(grid, grid->currentViewRow(), grid->columnOf("count"));
    ASSERT_NE(edit, nullptr);
    typeKeys(edit, "3");
    press(nav, "nbPost");
    ASSERT_TRUE(dialogs::failureBoxOpen());
    dialogs::closeFailureBox();
    EXPECT_EQ(grid->state(), DataGrid::State::Insert);
    // The table still has its seven rows.
    EXPECT_EQ(s.db.scalar("SELECT COUNT(*) FROM device_type").toInt(), 7);

    // With device typed, the post goes through.
    edit = openEditor<QLineEdit>(grid, grid->currentViewRow(), grid->columnOf("device"));
    typeKeys(edit, "new");
    press(nav, "nbPost");
    EXPECT_FALSE(dialogs::failureBoxOpen());
    EXPECT_EQ(grid->state(), DataGrid::State::Browse);
    // Columns never typed stay NULL.
    EXPECT_EQ(one(s.db, "SELECT device, count, dlina FROM device_type WHERE device = 'new'"), "new|3|NULL");
}

// Only a post writes. Opening editors and leaving them unchanged writes nothing, and neither does
// disconnecting with an unposted edit.
TEST(TablePages, EditsNotPostedAreNeverWritten)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    TestDatabase &db = s.db;
    const QString before = db.rows("SELECT * FROM main ORDER BY autoinc").join("\n");
    DataGrid *grid = gridOf(f, "rxdbgMain");

    // Opening a cell and leaving it as it was changes nothing, also for an
    // empty cell.
    auto *box = openEditor<QComboBox>(grid, 0, grid->columnOf("type_look"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEditable());
    EXPECT_EQ(box->count(), 7);
    EXPECT_EQ(box->itemText(6), "Насос1");
    // A second editor opened on the same row, on an empty cell.
    auto *edit = openEditor<QLineEdit>(grid, 0, grid->columnOf("ref_id"));
    ASSERT_NE(edit, nullptr);
    // Leaving the row after opening both editors changes nothing.
    ASSERT_TRUE(grid->goToRow(1));
    EXPECT_EQ(db.rows("SELECT * FROM main ORDER BY autoinc").join("\n"), before);

    // Typed, then the connection goes: nothing reaches the table.
    edit = openEditor<QLineEdit>(grid, 1, grid->columnOf("name"));
    // Typed and unticked, but not posted.
    typeKeys(edit, "xyz");
    grid->model()->setData(grid->model()->index(1, grid->columnOf("vivod")), Qt::Unchecked, Qt::CheckStateRole);
    // Disconnecting while in edit drops the edit, and the grid goes inactive.
    f.btnDBDisconnectClick();
    EXPECT_EQ(grid->state(), DataGrid::State::Inactive);
    // Connects again and reads the tables anew. The table is unchanged.
    f.btnGetAllTablesClick();
    EXPECT_EQ(db.rows("SELECT * FROM main ORDER BY autoinc").join("\n"), before);
}

// Each delete asks first. "No" keeps the row. "Yes" deletes it and moves to the row that follows.
// A new row is dropped after asking, without touching the table.
TEST(TablePages, DeletionAsksFirst)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    ConfirmRecorder confirm;
    DataGrid *grid = gridOf(f, "RxDBGrid7");
    GridNavigator *nav = navigatorOf(f, "DBNavigator7");
    ASSERT_TRUE(grid->goToRow(3));
    // Row 3 holds the type "87053".
    EXPECT_EQ(grid->cellText(3, 0), "87053");

    // "No": one question asked, nothing deleted.
    confirm.answer = false;
    press(nav, "nbDelete");
    EXPECT_EQ(confirm.asked, QStringList{"Удалить запись?"});
    EXPECT_EQ(s.db.scalar("SELECT COUNT(*) FROM device_type").toInt(), 7);
    EXPECT_EQ(grid->rowCount(), 7);

    // "Yes": the row goes from the table and from the grid.
    confirm.answer = true;
    press(nav, "nbDelete");
    EXPECT_EQ(confirm.asked.size(), 2);
    EXPECT_EQ(s.db.rows("SELECT device FROM device_type ORDER BY device"),
              (QStringList{"6chanel", "87017rcw", "87017rw", "87064w", "Impuls", "refs"}));
    EXPECT_EQ(grid->rowCount(), 6);
    // The current row stays at position 3, which now holds the next type.
    EXPECT_EQ(grid->currentViewRow(), 3);
    EXPECT_EQ(grid->cellText(3, 0), "87064w");

    // Deleting a new row drops it, after asking as well.
    press(nav, "nbInsert");
    // Deleting the unsaved new row asks as well, then drops it.
    press(nav, "nbDelete");
    EXPECT_EQ(confirm.asked.size(), 3);
    // Both the grid and the table are back to six rows.
    EXPECT_EQ(grid->rowCount(), 6);
    EXPECT_EQ(s.db.scalar("SELECT COUNT(*) FROM device_type").toInt(), 6);
}

// Access codes show as one star per character. They never reach an editor, a search or the quick
// filter. A post without typing keeps the stored code, and typing replaces it.
TEST(TablePages, AccessCodesMaskedAndReplacedByTyping)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    DataGrid *grid = gridOf(f, "rxdbgObject");
    GridNavigator *nav = navigatorOf(f, "DBNavigator10");
    const int password = grid->columnOf("password");
    const int adminpass = grid->columnOf("adminpass");
    // Four stars for each four-character code.
    EXPECT_EQ(grid->cellText(0, password), "****");
    EXPECT_EQ(grid->cellText(0, adminpass), "****");
    // Nothing of a code leaves the grid: not for editing, not for searching.
    EXPECT_EQ(grid->model()->index(0, password).data(Qt::EditRole).toString(), "");
    // Code columns are left out of search and of the quick filter.
    EXPECT_FALSE(grid->searchable(password));
    EXPECT_FALSE(grid->findNext("1111", password, DataGrid::Match::Whole, true));
    grid->setQuickFilterVisible(true);
    EXPECT_EQ(grid->quickFilterEdit(password), nullptr);
    EXPECT_NE(grid->quickFilterEdit(grid->columnOf("name")), nullptr);
    grid->setQuickFilterVisible(false);

    // An editor opened and left without typing keeps the code.
    auto *edit = openEditor<QLineEdit>(grid, 0, password);
    ASSERT_NE(edit, nullptr);
    // The editor hides what is typed.
    EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
    EXPECT_EQ(edit->text(), "");
    // Posting an untouched code editor keeps the stored codes.
    press(nav, "nbPost");
    EXPECT_EQ(one(s.db, "SELECT password, adminpass FROM object"), "1111|2222");

    // Typing replaces the code.
    edit = openEditor<QLineEdit>(grid, 0, adminpass);
    // Typing replaces the whole code.
    typeKeys(edit, "98a");
    press(nav, "nbPost");
    EXPECT_EQ(one(s.db, "SELECT password, adminpass FROM object"), "1111|98a");
    // Three stars for the three-character code.
    EXPECT_EQ(grid->cellText(0, adminpass), "***");
    // The new code opens the administrator panel at the next ENTER.
    f.edtPass->setText("98a");
    // The new admin code is accepted at once.
    EXPECT_TRUE(f.passwd_check("admin"));
}

// The rack grid shows each slot's type, count and length looked up from the module types. A type
// with no match shows empty cells. The lookups are read-only and follow a type as soon as it is
// posted.
TEST(TablePages, RackSlotLookupsFromModuleTypes)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // A changed slot may ask before rebuilding its rows. The recorder answers "no".
    ConfirmRecorder confirm;   // a stored slot may ask before it rebuilds its rows: "no"
    // A slot whose type does not exist.
    s.db.exec("INSERT INTO corzina (num, dev) VALUES (4, 'nosuch');");
    DataGrid *grid = gridOf(f, "rxdbgCorzina");
    GridNavigator *nav = navigatorOf(f, "DBNavigator8");
    // Reads the table again so the new slot shows.
    press(nav, "nbRefresh");
    ASSERT_EQ(grid->rowCount(), 4);
    auto rowText = [grid](int r) {
        QStringList cells;
        for (int c = 0; c < 5; ++c)
            cells << grid->cellText(r, c);
        return cells.join("|");
    };
    // Each row shows type, slot, then the looked-up name, count and length.
    EXPECT_EQ(rowText(0), "Impuls|1|Impuls|1|9");
    EXPECT_EQ(rowText(1), "87053|2|87053|16|1");
    // An unknown type shows empty lookup cells, while the dataset holds an empty name and zeros.
    EXPECT_EQ(rowText(3), "nosuch|4|||");
    Dataset &rack = f.datasets->ZTcorzina;
    EXPECT_EQ(readText(rack.field(3, "dev_look")), "");
    EXPECT_EQ(readInt(rack.field(3, "col_look")), 0);
    EXPECT_EQ(readInt(rack.field(3, "dlina_look")), 0);
    // The lookup columns cannot be edited.
    for (int c = 2; c < 5; ++c)
        EXPECT_FALSE(grid->model()->index(0, c).flags() & Qt::ItemIsEditable);

    // The lookups follow the slot's type as it is typed, before it is posted.
    auto *edit = openEditor<QLineEdit>(grid, 3, 0);
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    typeKeys(edit, "refs");
    press(nav, "nbPost");
    // After the post, slot 4 shows the counts of "refs".
    EXPECT_EQ(rowText(3), "refs|4|refs|10|4");
    EXPECT_EQ(one(s.db, "SELECT dev FROM corzina WHERE num = 4"), "refs");
}

// A disconnect empties every grid and disables the navigator, but keeps the titles. Connecting
// again refills each grid with its former rows and puts the current row at the top.
TEST(TablePages, GridsFollowDisconnectAndConnect)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // Without a current alarm, the alarm grid would start empty and the checks below would prove
    // nothing.
    s.db.exec("INSERT INTO alarm (alarm, datetime, type, color) VALUES ('Авария', NOW(), 1, 255);");
    f.datasets->ZQAlarm.refresh();
    const QList<const char *> names = {"rxdbgMain", "rxdbgFormuls", "rxdbgPeremens", "rxdbgdbtype", "rxdbgAlarm",
                                       "RxDBGrid7", "rxdbgCorzina", "rxdbgObject", "rxdbgmodem"};
    QList<int> rows;
    for (const char *name : names) {
        rows << gridOf(f, name)->rowCount();
        // Every grid has rows before the disconnect.
        EXPECT_GT(rows.last(), 0) << name;
    }
    GridNavigator *nav = navigatorOf(f, "DBNavigator2");

    // Each grid is emptied and goes inactive.
    f.btnDBDisconnectClick();
    for (const char *name : names) {
        DataGrid *grid = gridOf(f, name);
        EXPECT_EQ(grid->rowCount(), 0) << name;
        EXPECT_EQ(grid->state(), DataGrid::State::Inactive) << name;
        // The titles stay, one per grid column.
        EXPECT_EQ(titles(grid).size(), grid->gridColumns().size()) << name;   // the titles stay
    }
    // No navigator button can be used while disconnected.
    for (QToolButton *b : nav->findChildren<QToolButton *>())
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();

    // Connects and reads every table again.
    f.btnGetAllTablesClick();
    for (int i = 0; i < names.size(); ++i) {
        DataGrid *grid = gridOf(f, names[i]);
        EXPECT_EQ(grid->rowCount(), rows[i]) << names[i];
        EXPECT_EQ(grid->state(), DataGrid::State::Browse) << names[i];
        // Each grid restarts at its first row.
        EXPECT_EQ(grid->currentViewRow(), 0) << names[i];
    }
    // The key column is still hidden.
    EXPECT_TRUE(gridOf(f, "rxdbgMain")->isColumnHidden(0));
    // At the first row, only moving forward is allowed, and there is nothing to post.
    EXPECT_TRUE(nav->button("nbNext")->isEnabled());
    EXPECT_FALSE(nav->button("nbPrior")->isEnabled());
    EXPECT_FALSE(nav->button("nbPost")->isEnabled());
}

// Checks quick search, the quick filter, and the filter, sort, find and column dialogs opened by
// their Ctrl shortcuts, on the button types grid.
TEST(TablePages, QuickSearchAndTheGridDialogs)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // Nine rows in the table's own order.
    DataGrid *grid = gridOf(f, "rxdbgdbtype");   // ordered by number: 0 .. 7, 9
    const int description = grid->columnOf("description");
    const int number = grid->columnOf("number");
    auto shown = [grid, description] {
        QStringList texts;
        for (int r = 0; r < grid->rowCount(); ++r)
            texts << grid->cellText(r, description);
        return texts;
    };
    const QStringList all = shown();
    ASSERT_EQ(all.size(), 9);
    // The description of the current row.
    auto currentText = [grid, description] { return grid->cellText(grid->currentViewRow(), description); };

    // Quick search: letter case ignored, the beginning of a value.
    ASSERT_TRUE(grid->goToRow(0, description));
    // Quick search ignores letter case and matches the start of a value.
    EXPECT_TRUE(grid->quickSearch("ЛАМП"));
    EXPECT_EQ(currentText(), "Лампочка");
    // Text from the middle of a value is no match, and the current row stays.
    EXPECT_FALSE(grid->quickSearch("мпоч"));
    EXPECT_EQ(currentText(), "Лампочка");
    // Letters typed on the grid in browse search as well, without opening an editor.
    typeKeys(grid, "нас");   // typed on the grid in browse
    EXPECT_EQ(currentText(), "Насос3");
    EXPECT_EQ(grid->state(), DataGrid::State::Browse);

    // Quick filter: Ctrl+Q shows it, Ctrl+H hides it and shows every row again.
    sendCtrl(grid, Qt::Key_Q);
    ASSERT_TRUE(grid->quickFilterVisible());
    ASSERT_NE(grid->quickFilterEdit(description), nullptr);
    // The quick filter ignores case and keeps the table's order.
    grid->quickFilterEdit(description)->setText("НАСОС");
    EXPECT_EQ(shown(), (QStringList{"Насос3", "Насос2", "Насос1", "Насос"}));
    sendCtrl(grid, Qt::Key_H);
    EXPECT_FALSE(grid->quickFilterVisible());
    // Hiding the quick filter brings every row back.
    EXPECT_EQ(shown(), all);

    // Filter: Ctrl+T.
    sendCtrl(grid, Qt::Key_T);
    auto *filter = grid->findChild<QDialog *>("dlgFilter");
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isVisible());
    auto *column = filter->findChild<QComboBox *>("cbFilterColumn");
    // number > 5 leaves three rows.
    column->setCurrentIndex(column->findText("number"));
    filter->findChild<QComboBox *>("cbFilterOp")->setCurrentText(">");
    filter->findChild<QLineEdit *>("edtFilterValue")->setText("5");
    filter->findChild<QPushButton *>("btnFilterApply")->click();
    EXPECT_EQ(shown(), (QStringList{"Насос1", "Уставка", "Насос"}));
    // "содержит" matches anywhere in the value, ignoring case.
    filter->findChild<QComboBox *>("cbFilterOp")->setCurrentText("содержит");
    column->setCurrentIndex(column->findText("description"));
    filter->findChild<QLineEdit *>("edtFilterValue")->setText("ЛАМП");
    filter->findChild<QPushButton *>("btnFilterApply")->click();
    EXPECT_EQ(shown(), (QStringList{"Лампочка", "Аварийная лампочка"}));
    // Clearing the filter shows every row again.
    filter->findChild<QPushButton *>("btnFilterClear")->click();
    EXPECT_EQ(shown(), all);

    // Sort: Ctrl+S; the table's own order comes back.
    sendCtrl(grid, Qt::Key_S);
    auto *sort = grid->findChild<QDialog *>("dlgSort");
    ASSERT_NE(sort, nullptr);
    auto *sortColumn = sort->findChild<QComboBox *>("cbSortColumn");
    sortColumn->setCurrentIndex(sortColumn->findText("description"));
    // Order 1 sorts in reverse: "Уставка" first, "Аварийная лампочка" last.
    sort->findChild<QComboBox *>("cbSortOrder")->setCurrentIndex(1);
    sort->findChild<QPushButton *>("btnSortApply")->click();
    EXPECT_EQ(shown().first(), "Уставка");
    EXPECT_EQ(shown().last(), "Аварийная лампочка");
    // The first sort choice brings back the table's own order.
    sortColumn->setCurrentIndex(0);
    sort->findChild<QPushButton *>("btnSortApply")->click();
    EXPECT_EQ(shown(), all);

    // Find: Ctrl+F.
    sendCtrl(grid, Qt::Key_F);
    auto *find = grid->findChild<QDialog *>("dlgFind");
    ASSERT_NE(find, nullptr);
    find->findChild<QLineEdit *>("edtFindText")->setText("насос1");
    find->findChild<QComboBox *>("cbFindMatch")->setCurrentIndex(2);
    find->findChild<QPushButton *>("btnFindNext")->click();
    EXPECT_EQ(currentText(), "Насос1");
    // With case matching on, "насос1" no longer finds "Насос1".
    find->findChild<QCheckBox *>("chkFindCase")->setChecked(true);
    grid->first();
    find->findChild<QPushButton *>("btnFindNext")->click();
    EXPECT_EQ(find->findChild<QLabel *>("lblFindStatus")->text(), "Не найдено");
    // A failed find leaves the current row where it was.
    EXPECT_EQ(grid->currentViewRow(), 0);

    // Column chooser: Ctrl+W.
    sendCtrl(grid, Qt::Key_W);
    // One list entry per column, in column order, so each item's index is its column.
    auto *chooser = grid->findChild<QDialog *>("dlgColumns");
    ASSERT_NE(chooser, nullptr);
    auto *list = chooser->findChild<QListWidget *>("lstColumns");
    ASSERT_EQ(list->count(), 2);
    // Unticking hides the column, and ticking shows it again.
    list->item(number)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(grid->isColumnHidden(number));
    list->item(number)->setCheckState(Qt::Checked);
    EXPECT_FALSE(grid->isColumnHidden(number));
}

// With the window really shown, clicks and arrow keys cannot leave a row whose post fails. Escape
// gives the row up, and the same click then moves and toggles. A click on a text cell moves
// without opening an editor.
TEST(TablePages, MouseAndKeysCannotLeaveARowThatDoesNotPost)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // A shown window of fixed size gives real cell rectangles for the clicks.
    f.setWindowState(Qt::WindowNoState);
    f.resize(1432, 783);
    f.show();
    f.pnlAdmin->show();
    f.PageControl1->setCurrentIndex(0);
    QApplication::processEvents();
    DataGrid *grid = gridOf(f, "rxdbgMain");
    ASSERT_TRUE(grid->isVisible());
    const QString before = s.db.rows("SELECT * FROM main ORDER BY autoinc").join("\n");
    const int enable = grid->columnOf("enable");

    // Text in an integer column, which the post will refuse.
    auto *edit = openEditor<QLineEdit>(grid, 2, grid->columnOf("number"));
    ASSERT_NE(edit, nullptr);
    edit->selectAll();
    typeKeys(edit, "abc");

    // A click on another row's check box: the post fails, the click does nothing.
    const QModelIndex target = grid->model()->index(5, enable);
    const QRect cell = grid->visualRect(target);
    const QPoint at(cell.left() + 10, cell.center().y());
    const QPointF global = grid->viewport()->mapToGlobal(at);
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &release);
    // The click first tries to post the row being left. The post fails.
    ASSERT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(dialogs::failureBoxText().contains("Incorrect integer value"));
    dialogs::closeFailureBox();
    // The click did nothing: same row, target not selected, box still ticked, row still in edit.
    EXPECT_EQ(grid->currentViewRow(), 2);
    EXPECT_FALSE(grid->selectionModel()->isSelected(target));
    EXPECT_EQ(target.data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(grid->state(), DataGrid::State::Edit);

    // The arrow keys neither.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The Down arrow also tries to post, fails, and stays.
    QApplication::sendEvent(grid, &down);
    EXPECT_TRUE(dialogs::failureBoxOpen());
    dialogs::closeFailureBox();
    EXPECT_EQ(grid->currentViewRow(), 2);
    // Nothing reached the table.
    EXPECT_EQ(s.db.rows("SELECT * FROM main ORDER BY autoinc").join("\n"), before);

    // Escape gives the row up; then the click moves and ticks off the box.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Escape cancels the edit.
    QApplication::sendEvent(grid, &escape);
    EXPECT_EQ(grid->state(), DataGrid::State::Browse);
    // The same click events again. With nothing to post, they move to row 5 and untick its box.
    QApplication::sendEvent(grid->viewport(), &press);
    QApplication::sendEvent(grid->viewport(), &release);
    EXPECT_FALSE(dialogs::failureBoxOpen());
    EXPECT_EQ(grid->currentViewRow(), 5);
    EXPECT_EQ(target.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(grid->selectionModel()->isSelected(target));
    // A click on a text cell of another row moves there without opening it.
    const QModelIndex name = grid->model()->index(7, grid->columnOf("name"));
    // A click in the middle of the name cell of row 7.
    const QPoint nameAt = grid->visualRect(name).center();
    QMouseEvent pressName(QEvent::MouseButtonPress, nameAt, grid->viewport()->mapToGlobal(nameAt), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
    QMouseEvent releaseName(QEvent::MouseButtonRelease, nameAt, grid->viewport()->mapToGlobal(nameAt),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(grid->viewport(), &pressName);
    QApplication::sendEvent(grid->viewport(), &releaseName);
    // The click moves there.
    EXPECT_EQ(grid->currentIndex(), name);
    // An editor that was opened and closed would otherwise still be a child of the viewport.
    flushDeletes();
    // No editor opened.
    EXPECT_EQ(grid->viewport()->findChild<QLineEdit *>(), nullptr);
    // Only row 5, unticked by the click, has enable = 0.
    EXPECT_EQ(s.db.scalar("SELECT COUNT(*) FROM main WHERE enable = 0").toInt(), 1);
}
