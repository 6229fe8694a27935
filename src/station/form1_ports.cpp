// Ports from table `modem` and the VKT-7 heat calculator.
#include "station/form1.h"

#include <QCheckBox>

#include "devices/ports.h"
#include "devices/serialport.h"
#include "devices/vkt7.h"
#include "devices/vkt7_poll.h"
#include "services/dbconnection.h"
#include "services/localdatasets.h"
#include "services/timers.h"
#include "widgets/logview.h"

void Form1::createPortLinks()
{
    bkt7Link = std::make_unique<Vkt7Link>(*SSBKT);
    Vkt7Poll::Hooks hooks;
    // The tick turns its timer off while it works and on again at its end,
    // unless "Таймер BKT7" was unticked meanwhile: the box has the last word.
    hooks.switchTimer = [this](bool on) {
        TimerSet::setEnabled(timers->bkt7_current, on && CheckBox5->isChecked());
    };
    hooks.untickSwitch = [this] { CheckBox5->setChecked(false); };
    hooks.connectPort = [this] { btnActiveBKTClick(); };
    bkt7Poll = std::make_unique<Vkt7Poll>(*bkt7Link, *ZConNiz, datasets->ZTbkt7_sutki, *SynEdit1, state(),
                                          std::move(hooks));

    // A line that fails under the open port leaves it closed, as a failed
    // opening does: "Подключение ВКТ" or the archive check opens it again.
    SSBKT->setFailureHandler([this](const QString &reason) {
        toLog(QStringLiteral("Порт ВКТ закрыт: ") + reason, true, true);
        CheckBox5->setChecked(false);
    });
}

void Form1::btnActiveCorzinaClick()
{
    const bool opened = Open_port(*ZConNiz, *SSCorzina, QStringLiteral("corzina"));
    try {
        toLog(opened ? QStringLiteral("Порт корзины открыт") : QStringLiteral("Порт корзины закрыт"), false, false);
    } catch (...) {
        toLog(QStringLiteral("Ошибка открытия порта корзины"), true, true);
    }
}

void Form1::btnActiveBKTClick()
{
    const bool opened = Open_port(*ZConNiz, *SSBKT, QStringLiteral("bkt"));
    try {
        CheckBox5->setChecked(opened);
        toLog(opened ? QStringLiteral("Порт ВКТ открыт") : QStringLiteral("Порт ВКТ закрыт"), false, false);
    } catch (...) {
        toLog(QStringLiteral("Ошибка подключения к BKT"), true, true);
        CheckBox5->setChecked(false);
    }
}

void Form1::btnActiveVSEClick()
{
    const bool opened = Open_port(*ZConNiz, *SSVSE, QStringLiteral("qvor"));
    try {
        if (opened) {
            toLog(QStringLiteral("Порт ВСЭ открыт"), false, false);
            CheckBox6->setChecked(true);
        } else {
            CheckBox6->setChecked(false);
            toLog(QStringLiteral("Порт ВСЭ закрыт"), false, false);
        }
    } catch (...) {
        toLog(QStringLiteral("Ошибка подключения к ВСЭ"), true, true);
        CheckBox6->setChecked(false);
    }
}

void Form1::btnDisActiveCorzinaClick()
{
    SSCorzina->close();
    toLog(QStringLiteral("Порт корзины закрыт"), true, true);
}

void Form1::SSBKTRxData()
{
    // The replies are read by the exchanges themselves.
}

void Form1::bkt7_currentTimer()
{
    bkt7Poll->bkt7_currentTimer();
}

void Form1::btnBktSutkiValidClick()
{
    bkt7Poll->btnBktSutkiValidClick();
}
