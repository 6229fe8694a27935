// The page "Интернет" of the whole window against the central server's
// stand-ins: the buttons reach the exchange with the window's own settings.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "server/http_download.h"
#include "server_testing.h"
#include "services/dbconnection.h"
#include "services/dialogs.h"
#include "station/form1.h"
#include "support/central_servers.h"
#include "support/station_fixture.h"
#include "widgets/colorprogress.h"
#include "widgets/logview.h"

namespace {

struct WindowRig {
    TestDatabase local{true};
    CentralDb central;
    HttpTestServer http;
    FtpTestServer ftp;
    QTemporaryDir dir;
    std::unique_ptr<Form1> form;

    explicit WindowRig(int serverReadTimeoutSec = 10)
    {
        Settings s = testSettings(local, dir);
        s.server = central.settings();
        s.server.readTimeoutSec = serverReadTimeoutSec;
        s.centralAddress = QStringLiteral("127.0.0.1");
        s.httpPort = http.port();
        s.ftpPort = ftp.port();
        s.ftpPassword = ftp.password();
        form = std::make_unique<Form1>(s);
        form->SynEdit1->clearLog();
    }
    ~WindowRig()
    {
        dialogs::closeFailureBox();
        form.reset();
    }
    void click(const char *name) { form->findChild<QPushButton *>(QLatin1String(name))->click(); }
    QStringList log() const { return form->SynEdit1->lines(); }
};

} // namespace

TEST(ServerPage, SendAndPublishThroughTheButtons)
{
    WindowRig rig;
    // After "Отключение от БД" the send opens the local connection again.
    rig.click("btnDBDisconnect");
    ASSERT_FALSE(rig.form->ZConNiz->connected());
    rig.click("btnSayParams");
    EXPECT_TRUE(rig.form->ZConNiz->connected());
    rig.click("btnSayParams");
    rig.click("btnCreateMaster");
    EXPECT_TRUE(rig.log().isEmpty()) << rig.log().join('\n').toStdString();
    EXPECT_EQ(rig.central.scalar(QStringLiteral("SELECT COUNT(*) FROM ZELM4")).toInt(), 1);
    EXPECT_EQ(rig.central.rows(QStringLiteral("SELECT obj FROM settings")), QStringList{"ZELM4"});
    // The bar ran through every record of the publish.
    EXPECT_GT(rig.form->cp1->maximum(), 0);
    EXPECT_EQ(rig.form->cp1->progress(), rig.form->cp1->maximum());
    EXPECT_FALSE(rig.form->ZConServ->connected());

    // "Показывать ошибки" ticked: a send that fails shows the server's text
    // in the failure box and leaves the connection open; the next publish
    // closes it.
    rig.local.exec(QStringLiteral("INSERT INTO main (number, slot, name, value) VALUES (1, 50, 'new', 1)"));
    rig.form->CheckBox10->setChecked(true);
    rig.click("btnSayParams");
    ASSERT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(dialogs::failureBoxText().contains(QStringLiteral("1_50_new"))) << dialogs::failureBoxText().toStdString();
    EXPECT_TRUE(rig.log().isEmpty()) << rig.log().join('\n').toStdString();
    EXPECT_TRUE(rig.form->ZConServ->connected());
    rig.click("btnCreateMaster");
    EXPECT_FALSE(rig.form->ZConServ->connected());

    // Unticked again, the timer's send logs the failure instead.
    dialogs::closeFailureBox();
    rig.form->CheckBox10->setChecked(false);
    rig.form->tSayParamsTimer();
    EXPECT_FALSE(dialogs::failureBoxOpen());
    ASSERT_EQ(rig.log().size(), 1);
    EXPECT_TRUE(rig.log()[0].endsWith(QStringLiteral("[ERR]: Ошибка при попытке отправки показаний на сервер")))
        << rig.log()[0].toStdString();
}

TEST(ServerPage, TheServerConnectionTakesItsTimeOutsFromTheSettings)
{
    WindowRig rig(1);
    EXPECT_THROW(rig.form->ZConServ->exec(QStringLiteral("SELECT SLEEP(6)")), DbError);
}

TEST(ServerPage, DownloadsAndUploadsThroughTheButtons)
{
    WindowRig rig;
    rig.http.putFile(QStringLiteral("/config/my.conf"), "команда 1\nкоманда 2\n");
    rig.form->Memo5->setPlainText(QStringLiteral("прежний текст"));
    rig.click("btnGetSettingsFromServer");
    EXPECT_EQ(rig.form->Memo5->toPlainText(), QStringLiteral("команда 1\nкоманда 2\n"));
    // The bar's maximum is the promised size; its position clamps to it.
    EXPECT_GT(rig.form->cp1->maximum(), 0);
    EXPECT_EQ(rig.form->cp1->progress(), rig.form->cp1->maximum());

    // The object name of the edit box goes into the path.
    rig.form->edtObjectName->setText(QStringLiteral("ZEL M5"));
    rig.click("btnGetImageFromServer");   // 404: nothing written, nothing logged
    EXPECT_TRUE(rig.http.requests().contains(QStringLiteral("GET /images/ZEL%20M5.jpg HTTP/1.0")));

    // Typed text in the OS box chooses no file.
    rig.form->cbOS->setEditText(QStringLiteral("Solaris"));
    const int requests = rig.http.requests().size();
    rig.click("btnGetVNC");
    rig.click("btnUpdFromEthernet");
    EXPECT_EQ(rig.http.requests().size(), requests);
    ASSERT_EQ(rig.log().size(), 2);
    EXPECT_TRUE(rig.log()[0].endsWith(QStringLiteral("Ошибка загрузки VNC")));
    EXPECT_TRUE(rig.log()[1].endsWith(QStringLiteral("Ошибка скачивания новой версии программы")));

    // The files beside the program: it has no picture, so the upload ends
    // in the failure box after the log-in.
    EXPECT_EQ(rig.form->httpDownloads->executablePath(), QCoreApplication::applicationFilePath());
    ASSERT_FALSE(QFileInfo::exists(QCoreApplication::applicationDirPath() + QStringLiteral("/pic.jpg")));
    rig.click("btnUploadPic");
    ASSERT_TRUE(dialogs::failureBoxOpen());
    EXPECT_TRUE(dialogs::failureBoxText().contains(QStringLiteral("pic.jpg")));
    EXPECT_EQ(rig.ftp.commands().mid(0, 2), (QStringList{"USER prog", "PASS ****"}));
    EXPECT_EQ(rig.ftp.commands().last(), QStringLiteral("QUIT"));
}
