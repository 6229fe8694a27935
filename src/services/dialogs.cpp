/*
 * Free functions behind the station's message boxes; each uses an installed handler when one is
 * set and a Qt box otherwise. Their state sits in file-scope globals: the two handlers, the log,
 * and a QPointer to the one non-modal failure box. The QPointer nulls itself when that box is
 * deleted on close. guarded sends any exception that escapes its work into reportFailure.
 */
#include "services/dialogs.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <exception>

#include "services/log.h"

namespace dialogs {
namespace {

Log *g_log = nullptr;
std::function<bool(const QString &)> g_confirm;
std::function<void(const QString &)> g_inform;
QPointer<QMessageBox> g_failureBox;

QWidget *boxParent()
{
    // Boxes are parented to whatever window is active, which may be none.
    return QApplication::activeWindow();
}

} // namespace

bool confirm(const QString &text)
{
    if (g_confirm)
        return g_confirm(text);
    return QMessageBox::question(boxParent(), QApplication::applicationName(), text,
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

void inform(const QString &text)
{
    if (g_inform) {
        g_inform(text);
        return;
    }
    QMessageBox::information(boxParent(), QApplication::applicationName(), text);
}

void reportFailure(const QString &text)
{
    // A live QPointer means a box is still open, so the new failure goes to the log only; with no
    // log set it is dropped.
    if (g_failureBox) {
        if (g_log)
            g_log->toLog(text, true, true);
        return;
    }
    auto *box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), text,
                                QMessageBox::Ok, boxParent());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    g_failureBox = box;
    box->show();
}

void guarded(const std::function<void()> &work)
{
    try {
        work();
    } catch (const std::exception &e) {
        reportFailure(QString::fromUtf8(e.what()));
    } catch (...) {
        reportFailure(QStringLiteral("Неизвестная ошибка"));
    }
}

void setLog(Log *log)
{
    g_log = log;
}

void setConfirmHandler(std::function<bool(const QString &)> handler)
{
    g_confirm = std::move(handler);
}

void setInformHandler(std::function<void(const QString &)> handler)
{
    g_inform = std::move(handler);
}

bool failureBoxOpen()
{
    return !g_failureBox.isNull() && g_failureBox->isVisible();
}

QString failureBoxText()
{
    return g_failureBox ? g_failureBox->text() : QString();
}

void closeFailureBox()
{
    if (g_failureBox) {
        // The pointer is cleared first, then the box is closed and deleted at once, so
        // failureBoxOpen reports false straight after.
        QMessageBox *box = g_failureBox;
        g_failureBox = nullptr;
        box->close();
        delete box;
    }
}

} // namespace dialogs
