// Page switching, the access keypad and the window-size buttons.
#include "station/form1.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSqlQuery>

#include "services/columns.h"
#include "services/dbconnection.h"

// Returns to the main page. It clears every pending code request, hides the keypad and all
// overlays, then hides the references. A failure in hideRefOnMnemo is logged instead of passed on.
void Form1::btnShowGeneralClick()
{
    reqRefPanel = reqGrafPanel = reqEditorPanel = reqAdminPanel = false;
    for (QWidget *p : {pnlPass, pnlAdmin, pnlEditor, pnlGraf, pnlECO})
        p->hide();
    try {
        hideRefOnMnemo();
    } catch (...) {
        toLog(QStringLiteral("Ошибка в функции hideRefOnMnemo"), true, true);
    }
}

// The member pointer chooses the flag. All flags are cleared first, so btnNumEnterClick finds only
// the flag set by the last key pressed.
void Form1::openKeypad(bool Form1::*request)
{
    Label9->setText(QStringLiteral("Введите код!"));
    pnlPass->show();
    pnlPass->raise();
    reqRefPanel = reqGrafPanel = reqEditorPanel = reqAdminPanel = false;
    this->*request = true;
}

void Form1::btnShowRefClick()
{
    openKeypad(&Form1::reqRefPanel);
}

void Form1::btnShowGrafClick()
{
    openKeypad(&Form1::reqGrafPanel);
}

void Form1::btnShowEditorClick()
{
    openKeypad(&Form1::reqEditorPanel);
}

void Form1::btnShowAdminClick()
{
    // Once start-up has reached its end, the admin panel needs the admin code.
    if (state_.dbReady) {
        openKeypad(&Form1::reqAdminPanel);
        return;
    }
    // Start-up did not reach its end: the administrator gets in without a code.
    reqRefPanel = reqGrafPanel = reqEditorPanel = false;
    reqAdminPanel = true;
    pnlPass->hide();
    pnlAdmin->show();
    for (QWidget *p : {pnlEditor, pnlGraf, pnlECO})
        p->hide();
}

void Form1::btnShowECOClick()
{
}

void Form1::btnNum1Click(QPushButton *key)
{
    // Appends the key's caption to the code, e.g. "12" then "3" gives "123".
    edtPass->setText(edtPass->text() + key->text());
}

void Form1::btnNumDelClick()
{
    // Clears the whole code, not just its last character.
    edtPass->clear();
}

void Form1::btnNumCClick()
{
    // Only hides the keypad; the typed code and the request flag stay.
    pnlPass->hide();
}

// Checks the request flags in turn; openKeypad leaves at most one set. The code field is cleared
// at the end whether or not it matched.
void Form1::btnNumEnterClick()
{
    const QString wrong = QStringLiteral("Ошибка!");
    if (reqGrafPanel) {
        // Graphs and references take the "normal" code; the editor and admin panels take the
        // "admin" code.
        if (passwd_check(QStringLiteral("normal"))) {
            for (QWidget *p : {pnlPass, pnlAdmin, pnlEditor, pnlECO})
                p->hide();
            pnlGraf->show();
        } else {
            Label9->setText(wrong);
        }
    }
    if (reqRefPanel) {
        if (passwd_check(QStringLiteral("normal"))) {
            for (QWidget *p : {pnlPass, pnlAdmin, pnlEditor, pnlGraf, pnlECO})
                p->hide();
            showRefOnMnemo();
        } else {
            Label9->setText(wrong);
        }
    }
    if (reqEditorPanel) {
        if (passwd_check(QStringLiteral("admin"))) {
            for (QWidget *p : {pnlPass, pnlAdmin, pnlGraf, pnlECO})
                p->hide();
            pnlEditor->show();
        } else {
            Label9->setText(wrong);
        }
    }
    if (reqAdminPanel) {
        if (passwd_check(QStringLiteral("admin"))) {
            for (QWidget *p : {pnlPass, pnlEditor, pnlGraf, pnlECO})
                p->hide();
            pnlAdmin->show();
        } else {
            Label9->setText(wrong);
        }
    }
    edtPass->clear();
}

bool Form1::passwd_check(const QString &level)
{
    QString sql;
    // An unknown level is refused without querying.
    if (level == QLatin1String("normal"))
        sql = QStringLiteral("Select object.password From object");
    else if (level == QLatin1String("admin"))
        sql = QStringLiteral("Select object.adminpass From object");
    else
        return false;
    try {
        // The code is read afresh at every check; only a table of exactly
        // one row can accept one.
        QSqlQuery q = ZConNiz->exec(sql);
        if (q.size() != 1 || !q.next())
            return false;
        // The stored value must equal the typed code exactly; any exception counts as a refusal.
        return readText(q.value(0)) == edtPass->text();
    } catch (...) {
        return false;
    }
}

void Form1::pnlPassPaint()
{
    // Centres the keypad. E.g. 1432 wide gives 716 - 119 = 597; wholeNumber turns the results into
    // integers.
    pnlPass->move(wholeNumber(width() * 0.5 - pnlPass->width() * 0.5),
                  wholeNumber(height() * 0.5 - pnlPass->height() * 0.5));
}

void Form1::FormKeyDown(int key)
{
    // F1, F2, F3, F8, F10 and F12 act like the page keys. Any exception is swallowed and other
    // keys are ignored.
    try {
        switch (key) {
        case Qt::Key_F1: btnShowGeneralClick(); break;
        case Qt::Key_F2: btnShowRefClick(); break;
        case Qt::Key_F3: btnShowGrafClick(); break;
        case Qt::Key_F8: btnShowECOClick(); break;
        case Qt::Key_F10: btnShowEditorClick(); break;
        case Qt::Key_F12: btnShowAdminClick(); break;
        default: break;
        }
    } catch (...) {
    }
}

void Form1::btnMaxClick()
{
    move(0, 0);
    // With no primary screen, the window is only moved to the corner.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->size());
}

void Form1::btnMax_50Click()
{
    move(0, 0);
    // Fills the screen but 50 pixels shorter, e.g. a 1080-pixel-high screen gives 1030.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->size().width(), screen->size().height() - 50);
}
