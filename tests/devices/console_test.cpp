// The manual serial console of the page "Админ".
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "devices/serialport.h"
#include "rack_test_support.h"
#include "services/dialogs.h"
#include "station/form1.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"
#include "widgets/logview.h"

namespace {

// Scripted dialogs whose questions and messages the tests read and whose answer they set, plus a
// station under test and helpers to click Send and read the history list.
struct ConsoleRig : ScriptedDialogs {
    void send() { s.form->findChild<QPushButton *>("btnSerialSend")->click(); }
    QStringList history() const
    {
        QStringList lines;
        for (int i = 0; i < s.form->lbComandHistory->count(); ++i)
            lines << s.form->lbComandHistory->item(i)->text();
        return lines;
    }

    StationUnderTest s;
};

} // namespace

TEST(SerialConsole, SendsExactlyWhatIsTypedAndKeepsAHistory)
{
    ConsoleRig rig;
    Form1 &f = *rig.s.form;
    PtyPeer rack;
    // Points the corzina modem at a pty, so its port opens on a peer whose received bytes the test
    // can read.
    rig.s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'corzina';").arg(ptyPath(rack)));
    f.btnActiveCorzinaClick();
    ASSERT_TRUE(f.SSCorzina->isOpen());
    ASSERT_EQ(f.cbSerialDev->currentText(), "Корзина");

    f.edtSerialComand->setText("AT1");
    rig.send();
    // Waits for 3 bytes, the length of "AT1", then pumps events a little longer so that any extra
    // bytes would show in the exact comparison.
    ASSERT_TRUE(rack.waitReceived(3, 2000));
    pumpFor(100);
    EXPECT_EQ(receivedBytes(rack), QByteArray("AT1"));
    EXPECT_EQ(rig.history(), QStringList{"Корзина: AT1"});
    EXPECT_EQ(f.edtSerialComand->text(), "AT1");

    // A history line picked again goes out with its prefix.
    rack.clearReceived();
    f.lbComandHistory->setCurrentRow(0);
    // Emitting the signal stands in for a real double click on the selected row.
    Q_EMIT f.lbComandHistory->itemDoubleClicked(f.lbComandHistory->item(0));
    EXPECT_EQ(f.edtSerialComand->text(), "Корзина: AT1");
    rig.send();
    // The prefix goes out too, as the UTF-8 bytes of the whole history line.
    const QByteArray again = QStringLiteral("Корзина: AT1").toUtf8();
    ASSERT_TRUE(rack.waitReceived(size_t(again.size()), 2000));
    pumpFor(100);
    EXPECT_EQ(receivedBytes(rack), again);
    EXPECT_EQ(rig.history(), (QStringList{"Корзина: AT1", "Корзина: Корзина: AT1"}));

    // An empty text sends nothing and still enters the history.
    rack.clearReceived();
    f.edtSerialComand->clear();
    rig.send();
    pumpFor(200);
    EXPECT_TRUE(rack.received().empty());
    EXPECT_EQ(rig.history().last(), "Корзина: ");

    // No line selected: the double click changes nothing.
    f.lbComandHistory->clearSelection();
    f.edtSerialComand->setText("kept");
    f.lbComandHistoryDblClick();
    EXPECT_EQ(f.edtSerialComand->text(), "kept");
    EXPECT_TRUE(rig.questions.isEmpty());
    EXPECT_TRUE(rig.messages.isEmpty());
}

TEST(SerialConsole, OffersToOpenAClosedPort)
{
    ConsoleRig rig;
    Form1 &f = *rig.s.form;
    // The demo's VKT-7 device does not exist: its port stayed closed.
    ASSERT_FALSE(f.SSBKT->isOpen());
    ASSERT_FALSE(f.CheckBox5->isChecked());
    f.cbSerialDev->setCurrentIndex(1);
    f.edtSerialComand->setText("AT1");
    const QString question = QStringLiteral("Порт закрыт\rХотите открыть порт?");

    // When the user declines, the port stays closed and no message follows.
    rig.answer = false;
    rig.send();
    EXPECT_EQ(rig.questions, QStringList{question});
    EXPECT_TRUE(rig.messages.isEmpty());
    EXPECT_FALSE(f.SSBKT->isOpen());

    // When the user accepts while the device path does not exist, opening fails and a message
    // reports it.
    rig.answer = true;
    rig.send();
    EXPECT_EQ(rig.messages, QStringList{"Не удалось отткрыть порт"});
    EXPECT_FALSE(f.SSBKT->isOpen());

    PtyPeer vkt;
    rig.s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'bkt';").arg(ptyPath(vkt)));
    f.SynEdit1->clearLog();
    // With the pty in place, the third click opens the port and only reports that: nothing is
    // sent, logged or added to the history.
    rig.send();
    EXPECT_EQ(rig.messages.last(), "Порт отурыт");
    EXPECT_TRUE(f.SSBKT->isOpen());
    pumpFor(200);
    EXPECT_TRUE(vkt.received().empty());
    EXPECT_TRUE(rig.history().isEmpty());
    EXPECT_FALSE(f.CheckBox5->isChecked());
    EXPECT_TRUE(f.SynEdit1->lines().isEmpty());
    // One question was asked for each click while the port was closed.
    EXPECT_EQ(rig.questions.size(), 3);

    // Now open: the second click sends, with the VKT-7 prefix.
    rig.send();
    ASSERT_TRUE(vkt.waitReceived(3, 2000));
    EXPECT_EQ(rig.history(), QStringList{"ВКТ: AT1"});
}
