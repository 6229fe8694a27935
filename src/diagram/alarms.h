#pragma once

#include <QDateTime>

#include <functional>

class DataGrid;
class Dataset;
class DbConnection;
class RowFormulas;

// The alarm evaluation (Button18Click): keeps the five alarm flags and
// `alarm_time` of every shown row of `main` up to date, in `slot` order,
// with one fixed query of its own.
//
// Before each row pending window events run, so other handlers run inside a
// pass. The pass judges the rows as its query read them; each change is
// written at once and alone, only its own columns, by the row's key, so a
// reading stored meanwhile is never undone. A pass started while one runs
// (a click or a timer tick inside the wait) does nothing; the running one
// goes on. A pass in which nothing changes writes nothing.
class AlarmEvaluation
{
public:
    AlarmEvaluation(DbConnection &db, RowFormulas &formulas);

    // One pass; returns the number of writes it made. Does nothing while the
    // connection is closed, and stops where it finds it closed. Reports
    // nothing: any failure (the query, the formula component's refusal, a
    // refused write) ends the pass silently at its row.
    int Button18Click();

    bool running() const { return running_; }

    // The clock of "now" (the current local time unless set otherwise).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

private:
    void pass(int &writes);
    QDateTime now() const;
    QDateTime stamp() const;

    DbConnection &db_;
    RowFormulas &formulas_;
    std::function<QDateTime()> clock_;
    bool running_ = false;
};

// The alarm-list refresh (tAlarmTimer): while the connection is up and the
// list is open, re-reads it and goes to its first row, the newest. A closed
// list stays closed; every failure is dropped.
void refreshAlarmList(DbConnection &db, Dataset &alarmList, DataGrid *grid);
