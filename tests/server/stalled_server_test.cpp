// A central server that takes the connection and never answers.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

#include "devices/rack_test_support.h"
#include "devices/serialport.h"
#include "rack_sim.h"
#include "station/form1.h"
#include "support/central_servers.h"
#include "support/mariadb.h"
#include "support/station_fixture.h"

// Each transfer button is clicked against a server that accepts and never answers. While the click
// waits, rack messages must still be read and stored. A second click during the wait must not open
// another connection.
TEST(StalledServer, TheRackIsHeardWhileATransferWaitsAndASecondClickDoesNothing)
{
    // Member pointers let one loop body click either button.
    const struct {
        const char *button;
        void (Form1::*click)();
    } transfers[] = {
        {"Получить команды", &Form1::btnGetSettingsFromServerClick},
        {"Отправить мнемосхему на сервер", &Form1::btnUploadPicClick},
    };
    for (const auto &t : transfers) {
        SCOPED_TRACE(t.button);
        TestDatabase db(true);
        QTemporaryDir dir;
        // Held by pointer so the timer can destroy the listener in the middle of the click, which
        // ends the transfer's wait.
        auto silent = std::make_unique<SilentListener>();
        Settings s = testSettings(db, dir);
        // HTTP and FTP both go to the silent listener. The 90-second FTP connect time-out is long
        // enough that the click returns because the listener goes away, not because a time-out ran
        // out.
        s.centralAddress = QStringLiteral("127.0.0.1");
        s.httpPort = silent->port();
        s.ftpPort = silent->port();
        s.ftpConnectTimeoutSec = 90;
        Form1 f(s);
        RackSim rack;
        // Points the rack's device at the simulator's terminal.
        db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'corzina';").arg(ptyPath(rack)));
        f.btnActiveCorzinaClick();
        ASSERT_TRUE(f.SSCorzina->isOpen());
        rack.setSegment(1, " 00012.50");
        // A marker in Memo5. If the second click ran a transfer, it would change this text.
        f.Memo5->setPlainText(QStringLiteral("до"));

        // Runs inside the click once the transfer waits on the server: the
        // rack sends a message, and once it is stored a second click comes;
        // then the server goes away.
        bool sent = false, stored = false;
        int waitingBefore = -1, waitingAfter = -1;
        QTimer watch;
        // Fires every 20 ms while the first click waits. Once the listener has a waiting
        // connection, the handler has the rack send its message. Once the reading is stored, it
        // clicks again, counting waiting connections before and after. Finally it drops the
        // listener.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // Does nothing before the transfer reaches the server, and nothing after the listener
            // is gone.
            if (!silent || silent->waiting() < 1)
                return;
            if (!sent) {
                rack.sendMessage();
                sent = true;
                return;
            }
            // Waits until the message's 12.50 has reached the local table.
            if (db.scalar("SELECT value FROM main WHERE slot = 1 AND number = 1").toDouble() != 12.5)
                return;
            stored = true;
            waitingBefore = silent->waiting();
            (f.*t.click)();
            waitingAfter = silent->waiting();
            silent.reset();
        });
        watch.start(20);
        (f.*t.click)();
        watch.stop();

        EXPECT_TRUE(stored);
        // Still one waiting connection after the second click: it started nothing.
        EXPECT_EQ(waitingBefore, 1);
        EXPECT_EQ(waitingAfter, 1);
        // The second click left Memo5 untouched.
        EXPECT_EQ(f.Memo5->toPlainText(), QStringLiteral("до"));
    }
}
