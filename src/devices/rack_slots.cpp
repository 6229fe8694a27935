/*
 * Rebuilds the `main` rows of a rack slot after a slot row of `corzina` is saved.
 * ZTcorzinaAfterPost takes the saved row, asks for confirmation, looks up the slot's channel count
 * and hands both to FillDevice. FillDevice deletes the slot's rows and appends new ones through
 * the `main` dataset inside one database transaction.
 */
#include "devices/rack_slots.h"

#include <QSqlError>

#include "services/columns.h"
#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/dialogs.h"

RackSlots::RackSlots(DbConnection &db, Dataset &corzina, Dataset &main, QObject *parent)
    : QObject(parent)
    , db_(db)
    , corzina_(corzina)
    , main_(main)
{
    setObjectName(QStringLiteral("rackSlots"));
}

void RackSlots::ZTcorzinaAfterPost()
{
    DatasetModel *model = corzina_.model();
    if (!model)
        return;
    // The saved record is taken before the dialog runs.
    const QSqlRecord saved = model->lastPosted();
    if (!dialogs::confirm(QStringLiteral("Данные, по выбранному слоту, будут удалены! Продолжить?")))
        return;

    const QVariant num = saved.value(QStringLiteral("num"));
    const QVariant dev = saved.value(QStringLiteral("dev"));
    // The channel count is the saved row's lookup of its module type.
    int count = 0;
    // The first row with the same num and dev gives the count. When none matches, the count stays
    // 0, and FillDevice deletes the slot's rows and adds none.
    for (int row = 0; row < corzina_.rowCount(); ++row) {
        if (corzina_.field(row, QStringLiteral("num")) == num && corzina_.field(row, QStringLiteral("dev")) == dev) {
            count = readInt(corzina_.field(row, QStringLiteral("col_look")));
            break;
        }
    }
    FillDevice(readInt(num), count);
}

void RackSlots::FillDevice(int slot, int count)
{
    DatasetModel *model = main_.model();
    if (!model)
        throw DbError(QStringLiteral("Dataset %1 is closed").arg(main_.objectName()).toStdString());

    QSqlDatabase database = db_.database();
    if (!database.transaction())
        throw DbError(dbErrorText(database.lastError()).toStdString());
    try {
        db_.exec(QStringLiteral("DELETE FROM main WHERE slot = ?"), {slot});
        main_.refresh();
        model = main_.model();
        const int slotColumn = model->fieldIndex(QStringLiteral("slot"));
        const int numberColumn = model->fieldIndex(QStringLiteral("number"));
        // Each new row is appended at the current row count and submitted at once; slot 4 with
        // count 3 gives rows (4,1), (4,2) and (4,3).
        for (int number = 1; number <= count; ++number) {
            const int row = model->rowCount();
            const bool stored = model->insertRow(row) && model->setData(model->index(row, slotColumn), slot)
                                && model->setData(model->index(row, numberColumn), number) && model->submit();
            if (!stored) {
                const QString text = dbErrorText(model->lastError());
                // The model's pending changes are reverted before the throw, so the dataset does
                // not keep the row that failed.
                model->revertAll();
                throw DbError(text.toStdString());
            }
        }
        if (!database.commit())
            throw DbError(dbErrorText(database.lastError()).toStdString());
    } catch (...) {
        // Any failure, a failed commit included, rolls back both the delete and the inserted rows.
        // A failing refresh after it is swallowed, so the first error is the one thrown again.
        database.rollback();
        try {
            main_.refresh();
        } catch (...) {
        }
        throw;
    }
}
