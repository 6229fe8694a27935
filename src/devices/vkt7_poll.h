#pragma once

#include <QDateTime>
#include <QObject>

#include <functional>

class Dataset;
class DbConnection;
class Log;
class Vkt7Link;
struct StationState;

// The VKT-7 poll and its daily archive: the work of the poll timer's tick
// (current values, totals and the device clock into `main`, and about once an
// hour the archive back-fill) and of "Проверка суток ВКТ" (the back-fill into
// `bkt7_sutki`).
//
// A tick or a back-fill that would start while an exchange waits for its
// reply on the port leaves the port alone: the tick reads nothing this time,
// the back-fill does nothing.
class Vkt7Poll : public QObject
{
public:
    // What the poll asks of the window.
    struct Hooks {
        std::function<void(bool)> switchTimer;   // the poll timer off / on
        std::function<void()> untickSwitch;      // its switch box, when the port is closed
        std::function<void()> connectPort;       // the VKT-7 connect handler
    };

    Vkt7Poll(Vkt7Link &link, DbConnection &db, Dataset &archive, Log &log, StationState &state, Hooks hooks,
             QObject *parent = nullptr);

    // The clock that decides when the next back-fill is due (tests set it).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }
    QDateTime lastSutkiCheck() const { return lastSutkiCheck_; }
    void setLastSutkiCheck(const QDateTime &when) { lastSutkiCheck_ = when; }

    // The tick of the poll timer.
    void bkt7_currentTimer();
    // The back-fill from the archive start day up to the device's clock.
    void btnBktSutkiValidClick();

    // Whether `bkt7_sutki` has a row with `dt` between the bounds, both
    // included. Throws DbError.
    bool popalli_bkt7_dt_sutki(const QDateTime &from, const QDateTime &to);
    // Appends one archive row; false when it was not written. Never throws.
    bool bkt7_sutki_add_one(const QDateTime &dt, double V1, double V2, double BHP, double BOC);

private:
    void readAndStore();
    void walkDays(const QDateTime &deviceNow);

    Vkt7Link &link_;
    DbConnection &db_;
    Dataset &archive_;
    Log &log_;
    StationState &state_;
    Hooks hooks_;
    std::function<QDateTime()> now_;
    QDateTime lastSutkiCheck_;
};
