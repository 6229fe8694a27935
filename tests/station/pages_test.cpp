// The main window's pages, the access keypad and its code check, the
// function keys, the window-size buttons and the window's layout.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QResizeEvent>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>

#include "services/log.h"
#include "station/form1.h"
#include "support/net.h"
#include "support/station_fixture.h"

namespace {

QPushButton *button(Form1 &f, const QString &name)
{
    // A name that is not found records a non-fatal failure, and nullptr is returned.
    auto *b = f.findChild<QPushButton *>(name);
    EXPECT_NE(b, nullptr) << name.toStdString();
    return b;
}

// Sends only a press, with no release, through sendEvent, so it is handled at once even when the
// window is not shown.
void sendKey(QWidget *target, int key, const QString &text = QString(), Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QApplication::sendEvent(target, &press);
}

// Runs a line of keypad input: page keys by caption, function keys ("F3"),
// digits and "C", "del", "ENTER" as the on-screen keys.
void run(Form1 &f, const QString &script)
{
    // "C", "del" and "ENTER" are mapped here so that the digit branch below does not split them
    // into single characters.
    const QMap<QString, QString> pageKeys = {{"Главная", "btnShowGeneral"}, {"Уставки", "btnShowRef"},
                                             {"Графики", "btnShowGraf"},   {"Редактор", "btnShowEditor"},
                                             {"Админ", "btnShowAdmin"},    {"C", "btnNumC"},
                                             {"del", "btnNumDel"},         {"ENTER", "btnNumEnter"}};
    for (const QString &token : script.split(' ', Qt::SkipEmptyParts)) {
        if (pageKeys.contains(token)) {
            button(f, pageKeys[token])->click();
        } else if (token.startsWith('F') && token.size() > 1) {
            sendKey(&f, Qt::Key_F1 + token.mid(1).toInt() - 1);
        } else {
            // Any other word is typed one character at a time on btnNum<character>, so "1111"
            // clicks btnNum1 four times.
            for (const QChar digit : token)
                button(f, QStringLiteral("btnNum") + digit)->click();
        }
    }
}

// What the page state shows: the visible overlays, the keypad's prompt and
// field, and the request flag set.
QString pageState(Form1 &f)
{
    QStringList shown;
    // isHidden is tested rather than isVisible, because a child of a window that is never shown is
    // never visible.
    for (QWidget *p : {f.pnlPass, f.pnlAdmin, f.pnlEditor, f.pnlGraf, f.pnlECO})
        if (!p->isHidden())
            shown << p->objectName();
    QStringList flags;
    if (f.reqRefPanel)
        flags << "ref";
    if (f.reqGrafPanel)
        flags << "graf";
    if (f.reqEditorPanel)
        flags << "editor";
    if (f.reqAdminPanel)
        flags << "admin";
    // Builds "overlays / prompt / [field] / flags". While pnlPass is hidden, the prompt reads "-",
    // so a plain main page gives " / - / [] / ".
    return QStringLiteral("%1 / %2 / [%3] / %4")
        .arg(shown.join(','), f.pnlPass->isHidden() ? QString("-") : f.Label9->text(), f.edtPass->text(),
             flags.join(','));
}

// Gives the window a size as the screen would, also while it is not shown.
void resizeWindow(Form1 &f, int width, int height)
{
    // On a widget that is not shown, resize only marks the resize as pending. Sending the event by
    // hand makes Form1 lay out its children at once.
    const QSize old = f.size();
    f.resize(width, height);
    QResizeEvent event(f.size(), old);
    QApplication::sendEvent(&f, &event);
}

} // namespace

TEST(Keypad, StateTable)
{
    // As the cases bear out, 1111 opens Уставки and Графики, and 2222 opens Редактор and Админ.
    StationUnderTest s;   // operator code 1111, administrator code 2222
    Form1 &f = *s.form;
    ASSERT_TRUE(f.state().dbReady);
    struct Case {
        const char *script;
        const char *expected;
    };
    // Уставки has no overlay of its own, so an accepted code for it leaves no overlay shown but
    // keeps the ref flag. A wrong code, or a code of the other level, keeps the keypad up with
    // "Ошибка!" and an empty field.
    const Case cases[] = {
        {"", " / - / [] / "},
        {"Уставки", "pnlPass / Введите код! / [] / ref"},
        {"Уставки 1111 ENTER", " / - / [] / ref"},
        {"Уставки 2222 ENTER", "pnlPass / Ошибка! / [] / ref"},
        {"Уставки 11111 ENTER", "pnlPass / Ошибка! / [] / ref"},
        {"Уставки 2222 ENTER 1111 ENTER", " / - / [] / ref"},
        {"F2 1111 ENTER", " / - / [] / ref"},
        {"Графики 1111 ENTER", "pnlGraf / - / [] / graf"},
        {"F3 2222 ENTER", "pnlPass / Ошибка! / [] / graf"},
        {"Редактор 2222 ENTER", "pnlEditor / - / [] / editor"},
        {"F10 1111 ENTER", "pnlPass / Ошибка! / [] / editor"},
        {"Админ 2222 ENTER", "pnlAdmin / - / [] / admin"},
        {"F12 1111 ENTER", "pnlPass / Ошибка! / [] / admin"},
        // The page under the keypad stays until the code opens another.
        {"Админ 2222 ENTER Уставки", "pnlPass,pnlAdmin / Введите код! / [] / ref"},
        {"Админ 2222 ENTER Редактор 2222 ENTER", "pnlEditor / - / [] / editor"},
        {"Редактор 2222 ENTER Графики 1111 ENTER", "pnlGraf / - / [] / graf"},
        {"Админ 2222 ENTER Главная", " / - / [] / "},
        {"Редактор 2222 ENTER F1", " / - / [] / "},
        // "C" closes the keypad and keeps the digits; "del" empties the field.
        {"Уставки 12 C", " / - / [12] / ref"},
        {"Уставки 12 C Редактор", "pnlPass / Введите код! / [12] / editor"},
        {"Уставки 12 C Уставки 11 ENTER", "pnlPass / Ошибка! / [] / ref"},
        {"Уставки 1234 del", "pnlPass / Введите код! / [] / ref"},
        {"Уставки 1234 del 1111 ENTER", " / - / [] / ref"},
        {"Уставки ENTER", "pnlPass / Ошибка! / [] / ref"},
        // ENTER with no page asked for only empties the field.
        {"Уставки 99 C Главная ENTER", " / - / [] / "},
        // F8 does nothing.
        {"Уставки 5 F8", "pnlPass / Введите код! / [5] / ref"},
        {"F8", " / - / [] / "},
    };
    for (const Case &c : cases) {
        f.btnShowGeneralClick();
        // The field and the prompt are reset by hand, so no case depends on what the one before it
        // left behind.
        f.edtPass->clear();
        f.Label9->setText(QStringLiteral(" Введите код"));
        run(f, QString::fromUtf8(c.script));
        EXPECT_EQ(pageState(f), QString::fromUtf8(c.expected)) << c.script;
    }
}

TEST(Keypad, CodeCheckReadsTheObjectTableAfresh)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    struct Case {
        const char *setup;   // SQL run before the check
        const char *typed;
        const char *level;
        bool accepted;
    };
    // The cases run in order against one database, so each setup's UPDATE, INSERT, DELETE, ALTER
    // or DROP stays in force for the cases after it. The match is exact in case, blanks and
    // length. A NULL code matches the empty field, while a table with two rows or with none
    // refuses every code.
    const Case cases[] = {
        {"", "1111", "normal", true},
        {"", "2222", "admin", true},
        {"", "2222", "normal", false},
        {"", "1111", "admin", false},
        {"", " 1111", "normal", false},
        {"", "1111 ", "normal", false},
        {"", "111", "normal", false},
        {"", "", "normal", false},
        {"", "1111", "other", false},
        {"UPDATE object SET password = 'AbC', adminpass = 'Код 7'", "abc", "normal", false},
        {"", "AbC", "normal", true},
        {"", "Код 7", "admin", true},
        {"", "код 7", "admin", false},
        {"UPDATE object SET password = ''", "", "normal", true},
        {"", " ", "normal", false},
        {"UPDATE object SET password = NULL", "", "normal", true},
        {"UPDATE object SET password = REPEAT('7', 255)", "", "normal", false},
        // Two rows refuse every code, even one that both hold.
        {"UPDATE object SET password = '1111'; INSERT INTO object (name, password, adminpass) VALUES ('B', '1111', '2222')",
         "1111", "normal", false},
        {"", "2222", "admin", false},
        {"DELETE FROM object", "1111", "normal", false},
        {"", "", "normal", false},
        {"INSERT INTO object (name, password, adminpass) VALUES ('C', '5', '6')", "5", "normal", true},
        {"ALTER TABLE object DROP COLUMN adminpass", "6", "admin", false},
        {"DROP TABLE object", "5", "normal", false},
    };
    for (const Case &c : cases) {
        // An empty setup runs no SQL.
        if (*c.setup)
            s.db.exec(QString::fromUtf8(c.setup) + ";");
        f.edtPass->setText(QString::fromUtf8(c.typed));
        EXPECT_EQ(f.passwd_check(QString::fromLatin1(c.level)), c.accepted) << c.setup << " / " << c.typed;
    }
    // A stored code of the column's full length is matched in full.
    s.db.exec("CREATE TABLE object (name TEXT, password VARCHAR(255), adminpass VARCHAR(255));"
              "INSERT INTO object VALUES ('D', REPEAT('7', 255), '');");
    f.edtPass->setText(QString(255, '7'));
    EXPECT_TRUE(f.passwd_check("normal"));
    f.edtPass->setText(QString(256, '7'));
    EXPECT_FALSE(f.passwd_check("normal"));
}

TEST(Keypad, CodeFieldTakesAnyLengthAndAnyTypedCharacters)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // The field masks what is typed.
    EXPECT_EQ(f.edtPass->echoMode(), QLineEdit::Password);
    f.btnShowRefClick();
    // Typed from a keyboard: letters, other scripts, signs, blanks.
    sendKey(f.edtPass, Qt::Key_A, "a");
    sendKey(f.edtPass, 0, "Ж");
    sendKey(f.edtPass, Qt::Key_Percent, "%");
    sendKey(f.edtPass, Qt::Key_Space, " ");
    sendKey(f.edtPass, Qt::Key_QuoteDbl, "\"");
    EXPECT_EQ(f.edtPass->text(), "aЖ% \"");
    // Storing the typed text as the operator code shows that the whole string, quote and blank
    // included, is compared as typed.
    s.db.exec("UPDATE object SET password = 'aЖ% \"';");
    f.btnNumEnterClick();
    EXPECT_TRUE(f.pnlPass->isHidden());

    // No length limit: the keys append to a field of any length.
    f.btnShowRefClick();
    // 40000 characters are already in the field, and one more key appends, giving 40001.
    f.edtPass->setText(QString(40000, '1'));
    button(f, "btnNum2")->click();
    EXPECT_EQ(f.edtPass->text().size(), 40001);
    EXPECT_TRUE(f.edtPass->text().endsWith("12"));
    // A wrong code shows "Ошибка!" and empties the field.
    f.btnNumEnterClick();
    EXPECT_EQ(f.Label9->text(), "Ошибка!");
    EXPECT_EQ(f.edtPass->text(), "");
}

TEST(Keypad, CentredWithHalvesToEven)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    ASSERT_EQ(f.pnlPass->size(), QSize(238, 440));
    struct Case {
        int width, height, left, top;
    };
    // The left edge is (width - 238) / 2 and the top edge is (height - 440) / 2, with halves
    // rounded to even. For example, 1194/2 gives 597 and 343/2 = 171.5 gives 172, then 597.5 gives
    // 598 and 172.5 gives 172, then 596.5 gives 596 and 170.5 gives 170. A window the size of the
    // panel gives 0, 0.
    for (const Case &c : {Case{1432, 783, 597, 172}, Case{1433, 785, 598, 172}, Case{1431, 781, 596, 170},
                          Case{238, 440, 0, 0}}) {
        f.resize(c.width, c.height);
        // The panel is moved off centre first, so each check proves that pnlPassPaint moved it
        // back.
        f.pnlPass->move(1, 1);
        f.pnlPassPaint();
        EXPECT_EQ(f.pnlPass->pos(), QPoint(c.left, c.top)) << c.width << "x" << c.height;
    }
    // Every repaint of the keypad centres it again.
    f.resize(1432, 783);
    f.pnlPass->move(3, 4);
    // A real paint event sent to the keypad centres it just as pnlPassPaint does.
    QPaintEvent paint(f.pnlPass->rect());
    QApplication::sendEvent(f.pnlPass, &paint);
    EXPECT_EQ(f.pnlPass->pos(), QPoint(597, 172));
}

TEST(Keypad, AdministratorPanelWithoutCodeWhileDatabaseStepDidNotEnd)
{
    TestDatabase db(true);
    QTemporaryDir dir;
    Settings settings = testSettings(db, dir);
    settings.local.port = closedPort();   // the local server is down
    Form1 f(settings);
    // The step could not connect, so it never finished and dbReady stays false.
    ASSERT_FALSE(f.state().dbReady);

    // While dbReady is false, F12 and the Админ key show pnlAdmin without asking for a code, and
    // the typed 12 stays in the field.
    run(f, "Редактор 12 F12");
    EXPECT_EQ(pageState(f), "pnlAdmin / - / [12] / admin");
    f.btnShowGeneralClick();
    f.edtPass->clear();
    run(f, "Админ");
    EXPECT_EQ(pageState(f), "pnlAdmin / - / [] / admin");
    // Every code is refused while the database is down, also the right one.
    run(f, "Редактор 2222 ENTER");
    // A refused code opens nothing, so pnlAdmin stays shown under the keypad.
    EXPECT_EQ(pageState(f), "pnlPass,pnlAdmin / Ошибка! / [] / editor");
    run(f, "Уставки 1111 ENTER");
    EXPECT_EQ(pageState(f), "pnlPass,pnlAdmin / Ошибка! / [] / ref");
}

TEST(MainWindow, LayoutOfBarPanelsAndKeypad)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // Every geometry below is measured in this 1432 x 783 window.
    resizeWindow(f, 1432, 783);

    // Bottom bar: five page keys of 200 px, the hidden one taking no place.
    EXPECT_EQ(f.Panel1->geometry(), QRect(0, 783 - 29, 1432, 29));
    struct Key {
        QPushButton *button;
        const char *caption;
        int left;
    };
    // The keys sit at 200 px steps. Графики is hidden and takes no slot, so Редактор lands at 400.
    // The Уставки caption starts with a blank.
    for (const Key &k : {Key{f.btnShowGeneral, "Главная", 0}, Key{f.btnShowRef, " Уставки", 200},
                         Key{f.btnShowEditor, "Редактор", 400}, Key{f.btnShowAdmin, "Админ", 600}}) {
        EXPECT_EQ(k.button->text(), QString::fromUtf8(k.caption));
        EXPECT_EQ(k.button->geometry(), QRect(k.left, 0, 200, 29)) << k.caption;
        EXPECT_TRUE(k.button->font().bold());
        EXPECT_EQ(k.button->font().pixelSize(), 16);
        EXPECT_FALSE(k.button->isHidden());
    }
    EXPECT_EQ(f.btnShowGraf->text(), "Графики");
    EXPECT_TRUE(f.btnShowGraf->isHidden());
    EXPECT_EQ(f.btnShowGraf->width(), 200);

    // The diagram fills the rest; the overlays cover it; the editor panel
    // narrows all of them by its 170 px while it shows.
    const QRect area(0, 0, 1432, 783 - 29);
    EXPECT_EQ(f.pnlGeneral->geometry(), area);
    EXPECT_EQ(f.Image1->geometry(), QRect(QPoint(0, 0), area.size()));
    EXPECT_TRUE(f.Image1->hasScaledContents());
    // All overlays start hidden, yet pnlGraf, pnlECO and pnlAdmin already cover the whole area
    // above the bar.
    for (QWidget *p : {f.pnlGraf, f.pnlECO, f.pnlAdmin, f.pnlEditor, f.pnlPass})
        EXPECT_TRUE(p->isHidden()) << p->objectName().toStdString();
    for (QWidget *p : {f.pnlGraf, f.pnlECO, f.pnlAdmin})
        EXPECT_EQ(p->geometry(), area) << p->objectName().toStdString();
    // Showing pnlEditor relays out at once. It sits at x = 1432 - 170 = 1262, and the diagram, the
    // picture and the overlays shrink to 1262 px. Hiding it gives the width back.
    f.pnlEditor->show();
    EXPECT_EQ(f.pnlEditor->geometry(), QRect(1432 - 170, 0, 170, area.height()));
    EXPECT_EQ(f.pnlGeneral->width(), 1432 - 170);
    EXPECT_EQ(f.Image1->width(), 1432 - 170);
    EXPECT_EQ(f.pnlAdmin->width(), 1432 - 170);
    f.pnlEditor->hide();
    EXPECT_EQ(f.pnlGeneral->width(), 1432);
    EXPECT_EQ(f.Image1->width(), 1432);

    // Keypad: prompt, code field, twelve keys of 78 x 68 and ENTER, all inside.
    EXPECT_EQ(f.Label9->text(), " Введите код");
    EXPECT_EQ(f.Label9->font().pixelSize(), 32);
    EXPECT_EQ(f.edtPass->font().pixelSize(), 43);
    EXPECT_TRUE(f.edtPass->font().bold());
    // The keys are listed in reading order of a three-column grid: 1 2 3, 4 5 6, 7 8 9, C 0 del.
    const QStringList captions = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "C", "0", "del"};
    const QStringList names = {"btnNum1", "btnNum2", "btnNum3", "btnNum4", "btnNum5", "btnNum6",
                               "btnNum7", "btnNum8", "btnNum9", "btnNumC", "btnNum0", "btnNumDel"};
    const QRect inside = f.pnlPass->rect();
    int previousTop = -1;
    for (int i = 0; i < names.size(); ++i) {
        QPushButton *key = button(f, names[i]);
        EXPECT_EQ(key->parentWidget(), f.pnlPass);
        EXPECT_EQ(key->text(), captions[i]);
        EXPECT_EQ(key->size(), QSize(78, 68)) << names[i].toStdString();
        EXPECT_TRUE(inside.contains(key->geometry())) << names[i].toStdString();
        // Index 11, "del", uses 37 px type, and the other keys use 43 px.
        EXPECT_EQ(key->font().pixelSize(), i == 11 ? 37 : 43);
        // An index divisible by 3 starts a new row below the previous one. The other two keys
        // share that row's top and touch the key to their left, since right() + 1 is the first
        // pixel past it.
        if (i % 3 == 0) {
            EXPECT_GT(key->y(), previousTop);
            previousTop = key->y();
        } else {
            EXPECT_EQ(key->y(), previousTop);
            EXPECT_EQ(key->x(), button(f, names[i - 1])->geometry().right() + 1);
        }
    }
    EXPECT_EQ(f.btnNumEnter->text(), "ENTER");
    EXPECT_TRUE(inside.contains(f.btnNumEnter->geometry()));
    // previousTop + 68 - 1 is the bottom pixel of the last key row, so ENTER starts below it.
    EXPECT_GT(f.btnNumEnter->y(), previousTop + 68 - 1);
    // From top to bottom come the prompt, then the field, then the first key row.
    EXPECT_GT(f.edtPass->y(), f.Label9->y());
    EXPECT_LT(f.edtPass->geometry().bottom(), button(f, "btnNum1")->y());

    // Administrator pages: "Админ" first shown; the tool bar over "Основная".
    ASSERT_NE(f.PageControl1, nullptr);
    QStringList pages;
    for (int i = 0; i < f.PageControl1->count(); ++i)
        pages << f.PageControl1->tabText(i);
    EXPECT_EQ(pages, (QStringList{"Настройки", "Админ", "Корзина", "Интернет"}));
    // The second tab, "Админ", is the current one at start, not the first tab.
    EXPECT_EQ(f.PageControl1->tabText(f.PageControl1->currentIndex()), "Админ");
    ASSERT_NE(f.ToolBar1, nullptr);
    QStringList tools;
    for (const char *name : {"btnFormuls", "btnGetAllTables", "btnDBDisconnect"}) {
        QPushButton *b = button(f, name);
        EXPECT_EQ(b->parentWidget(), f.ToolBar1);
        EXPECT_EQ(b->width(), 160);
        tools << b->text();
    }
    EXPECT_EQ(tools, (QStringList{"Формулы", "Подключение", "Отключение от БД"}));
    // The tool bar sits on the first page of PageControl3.
    EXPECT_EQ(f.ToolBar1->parentWidget(), f.findChild<QTabWidget *>("PageControl3")->widget(0));
}

TEST(MainWindow, FunctionKeysAndWindowSize)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    // Modifiers are not looked at; other keys do nothing.
    sendKey(&f, Qt::Key_F3, QString(), Qt::ShiftModifier);
    EXPECT_EQ(pageState(f), "pnlPass / Введите код! / [] / graf");
    // F5 and Escape leave the state unchanged.
    sendKey(&f, Qt::Key_F5);
    sendKey(&f, Qt::Key_Escape);
    EXPECT_EQ(pageState(f), "pnlPass / Введите код! / [] / graf");
    // Ctrl+F1 returns to the main page, hides the keypad and clears the request flags.
    sendKey(&f, Qt::Key_F1, QString(), Qt::ControlModifier);
    EXPECT_EQ(pageState(f), " / - / [] / ");

    const QSize screen = QGuiApplication::primaryScreen()->size();
    f.move(30, 40);
    f.resize(300, 200);
    // btnMax_50 moves the window to the top-left corner and fills the screen except for its bottom
    // 50 px, while btnMax fills the whole screen.
    button(f, "btnMax_50")->click();
    EXPECT_EQ(f.pos(), QPoint(0, 0));
    EXPECT_EQ(f.size(), QSize(screen.width(), screen.height() - 50));
    button(f, "btnMax")->click();
    EXPECT_EQ(f.size(), screen);
}
