// Faults of a serial line under an open port: the far end hangs up, noise
// arrives between the replies.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTimer>

#include <atomic>
#include <random>
#include <thread>

#include "devices/rack_test_support.h"
#include "devices/serialport.h"
#include "devices/vkt7_poll.h"
#include "pty_device.h"
#include "services/timers.h"
#include "station/form1.h"
#include "support/station_fixture.h"
#include "vkt7_sim.h"
#include "widgets/logview.h"

namespace {

// The error reports of the port's line from now on: a line that keeps
// failing under an open port shows up here by the thousand.
struct LineErrors {
    explicit LineErrors(SerialPort &port)
    {
        QSerialPort *line = port.findChild<QSerialPort *>();
        EXPECT_NE(line, nullptr);
        if (line)
            QObject::connect(line, &QSerialPort::errorOccurred, line, [this](QSerialPort::SerialPortError e) {
                if (e != QSerialPort::NoError)
                    ++count;
            });
    }
    int count = 0;
};

QStringList linesStartingWith(const LogView &log, const QString &text)
{
    return log.lines().filter(QRegularExpression(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\]\\[ERR\\]: ")
                                                 + QRegularExpression::escape(text)));
}

} // namespace

TEST(LineFaults, AHungUpLineClosesItsPortWithOneLineAndStopsItsPoll)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    const struct {
        const char *row;
        SerialPort *port;
        void (Form1::*connectPort)();
        QCheckBox *box;       // the poll's switch; none for the rack
        QTimer *timer;
        const char *closed;   // the log line's start
    } ports[] = {
        {"bkt", f.SSBKT.get(), &Form1::btnActiveBKTClick, f.CheckBox5, f.timers->bkt7_current, "Порт ВКТ закрыт: "},
        {"qvor", f.SSVSE.get(), &Form1::btnActiveVSEClick, f.CheckBox6, f.timers->tVSE, "Порт ВСЭ закрыт: "},
        {"corzina", f.SSCorzina.get(), &Form1::btnActiveCorzinaClick, nullptr, nullptr, "Порт корзины закрыт: "},
    };
    for (const auto &p : ports) {
        SCOPED_TRACE(p.row);
        PtyPeer device;
        s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = '%2';").arg(ptyPath(device), p.row));
        (f.*p.connectPort)();
        ASSERT_TRUE(p.port->isOpen());
        if (p.box) {
            ASSERT_TRUE(p.timer->isActive());
        }
        f.SynEdit1->clearLog();
        LineErrors errors(*p.port);

        device.hangUp();
        ASSERT_TRUE(pumpUntil([&] { return !linesStartingWith(*f.SynEdit1, p.closed).isEmpty(); }, 10000));
        EXPECT_FALSE(p.port->isOpen());
        const QString expected = QString::fromUtf8(p.closed) + ptyPath(device) + QStringLiteral(": обрыв линии");
        EXPECT_EQ(linesStartingWith(*f.SynEdit1, p.closed).size(), 1) << f.SynEdit1->lines().join('\n').toStdString();
        EXPECT_TRUE(f.SynEdit1->lines().join('\n').endsWith(QStringLiteral("[ERR]: ") + expected))
            << f.SynEdit1->lines().join('\n').toStdString();
        if (p.box) {
            EXPECT_FALSE(p.box->isChecked());
            EXPECT_FALSE(p.timer->isActive());
        }
        // Closed for good: no more failing reads or writes, no second line.
        const int seen = errors.count;
        pumpFor(300);
        EXPECT_EQ(errors.count, seen);
        EXPECT_EQ(linesStartingWith(*f.SynEdit1, p.closed).size(), 1);
    }
}

TEST(LineFaults, AVkt7LineThatHangsUpMidPollGoesQuietUntilConnectedAgain)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    ASSERT_TRUE(f.state().bkt7Enabled);
    auto sim = std::make_unique<Vkt7Sim>();
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'bkt';").arg(ptyPath(*sim)));
    f.btnActiveBKTClick();
    ASSERT_TRUE(f.SSBKT->isOpen());
    f.bkt7Poll->setLastSutkiCheck(QDateTime::currentDateTime());
    f.SynEdit1->clearLog();
    LineErrors errors(*f.SSBKT);
    int ticks = 0;
    QObject::connect(f.timers->bkt7_current, &QTimer::timeout, [&ticks] { ++ticks; });

    // The cable is pulled while the tick sends its first request.
    QTimer::singleShot(0, [&] { sim->hangUp(); });
    f.bkt7_currentTimer();
    pumpUntil([&] { return !f.SynEdit1->lines().isEmpty(); }, 10000);
    EXPECT_FALSE(f.SSBKT->isOpen());
    EXPECT_FALSE(f.CheckBox5->isChecked());
    EXPECT_FALSE(f.timers->bkt7_current->isActive());
    EXPECT_EQ(linesStartingWith(*f.SynEdit1, QStringLiteral("Порт ВКТ закрыт: ")).size(), 1);

    // Nothing keeps trying the dead line: no tick, no failing read or write.
    const int seen = errors.count;
    pumpFor(500);
    EXPECT_EQ(errors.count, seen);
    EXPECT_EQ(ticks, 0);

    // "Подключение ВКТ" on a line that works again starts the poll again.
    sim = std::make_unique<Vkt7Sim>();
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'bkt';").arg(ptyPath(*sim)));
    s.db.exec("UPDATE main SET value = NULL WHERE id = 7691;");
    f.btnActiveBKTClick();
    ASSERT_TRUE(f.SSBKT->isOpen());
    EXPECT_TRUE(f.CheckBox5->isChecked());
    f.bkt7_currentTimer();
    EXPECT_EQ(s.db.scalar("SELECT value FROM main WHERE id = 7691").toDouble(), 1.25);
    EXPECT_TRUE(f.timers->bkt7_current->isActive());
}

TEST(LineFaults, ABurstOfNoiseSpoilsNoLaterVkt7Reading)
{
    StationUnderTest s;
    Form1 &f = *s.form;
    Vkt7Sim sim;
    sim.setClock({2021, 3, 15, 10});
    s.db.exec(QStringLiteral("UPDATE modem SET device = '%1' WHERE name = 'bkt';").arg(ptyPath(sim)));
    f.btnActiveBKTClick();
    ASSERT_TRUE(f.SSBKT->isOpen());
    f.bkt7Poll->setLastSutkiCheck(QDateTime::currentDateTime());
    s.db.exec("UPDATE main SET value = NULL, datetime = NULL WHERE id BETWEEN 7691 AND 7697;");

    // 64 KB of noise on the line between two polls; the window takes it in
    // while it arrives.
    std::vector<uint8_t> noise(64 * 1024);
    std::mt19937 random(12);
    for (uint8_t &b : noise)
        b = uint8_t(random());
    std::atomic<bool> written{false};
    std::thread line([&] {
        sim.write(noise);
        written = true;
    });
    const bool arrived = pumpUntil([&] { return written.load(); }, 60000);
    line.join();
    ASSERT_TRUE(arrived);
    pumpFor(100);

    // The very next poll reads the device as if the noise had never been.
    f.bkt7_currentTimer();
    EXPECT_EQ(s.db.rows("SELECT id, value FROM main WHERE id BETWEEN 7691 AND 7697 AND datetime IS NOT NULL ORDER BY id"),
              (QStringList{"7691|1.25", "7692|0.75", "7693|123456.7734375", "7694|23456.779296875", "7695|1200",
                           "7696|35", "7697|44270.45763888889"}));
}
