#pragma once

#include <QObject>
#include <QTimer>

// The station's six periodic timers. tUpdMnemo and tReboot run from creation
// on; the other four follow their switch boxes.
class TimerSet : public QObject
{
    Q_OBJECT
public:
    explicit TimerSet(QObject *parent = nullptr);

    QTimer *tUpdMnemo;     // 5 s: value display, then alarm evaluation
    QTimer *tAlarm;        // 10 s: alarm list refresh (CheckBox1)
    QTimer *bkt7_current;  // 10 s: VKT-7 poll (CheckBox5)
    QTimer *tVSE;          // 15 s: VSE poll (CheckBox6)
    QTimer *tSayParams;    // 300 s: readings to the server (CheckBox2)
    QTimer *tReboot;       // 20 h: reboot of the board

    // Starts or stops a timer; starting a running one leaves it running.
    static void setEnabled(QTimer *timer, bool on);
};
