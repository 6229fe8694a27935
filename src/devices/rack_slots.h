#pragma once

#include <QObject>

class Dataset;
class DbConnection;

// Keeps the rows of `main` of each rack slot in step with its module type:
// saving a slot row of `corzina` (after confirmation) replaces the slot's
// rows by one fresh row per channel.
class RackSlots : public QObject
{
    Q_OBJECT
public:
    RackSlots(DbConnection &db, Dataset &corzina, Dataset &main, QObject *parent = nullptr);

    // The after-post event of the slot dataset: asks, then rebuilds the
    // saved slot. Answering No leaves `main` untouched.
    void ZTcorzinaAfterPost();

    // Replaces the rows of `main` of `slot` by rows numbered 1 .. `count`
    // (none for a count of 0 or less), appended through the dataset of
    // `main`. All or nothing: a failure rolls back to the rows as they were
    // and is thrown.
    void FillDevice(int slot, int count);

private:
    DbConnection &db_;
    Dataset &corzina_;
    Dataset &main_;
};
