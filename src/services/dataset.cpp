/*
 * Wraps one local table for reading and editing. DatasetModel counts the rows its update and
 * insert overrides store during a submit, and emits rowsPosted once afterwards. Dataset owns one
 * such model while open: open creates it, and close hands it to deleteLater. The connection's
 * aboutToDisconnect signal closes the dataset, and linkRestored refreshes it. field resolves
 * lookup and computed columns first, then the stored columns.
 */
#include "services/dataset.h"

#include <QSqlError>
#include <QSqlRecord>

#include "services/dbconnection.h"
#include "services/dialogs.h"

DatasetModel::DatasetModel(QObject *parent, const QSqlDatabase &db, const QString &orderBy)
    : QSqlTableModel(parent, db)
    , orderBy_(orderBy)
{
}

bool DatasetModel::submit()
{
    // The counter is reset so that only rows stored by this submit decide whether rowsPosted
    // fires.
    posted_ = 0;
    // submitAll stores every pending change, not only the current row.
    const bool ok = QSqlTableModel::submitAll();
    if (posted_ > 0)
        Q_EMIT rowsPosted();
    return ok;
}

QString DatasetModel::orderByClause() const
{
    if (orderBy_.isEmpty())
        return QSqlTableModel::orderByClause();
    // For example, "number, slot" gives "ORDER BY number, slot".
    return QStringLiteral("ORDER BY ") + orderBy_;
}

bool DatasetModel::updateRowInTable(int row, const QSqlRecord &values)
{
    const bool ok = QSqlTableModel::updateRowInTable(row, values);
    if (ok) {
        ++posted_;
        // After a submit that stores several rows, lastPosted is the last one stored.
        lastPosted_ = values;
    }
    return ok;
}

bool DatasetModel::insertRowIntoTable(const QSqlRecord &values)
{
    const bool ok = QSqlTableModel::insertRowIntoTable(values);
    if (ok) {
        ++posted_;
        lastPosted_ = values;
    }
    return ok;
}

void DatasetModel::notePosted(const QSqlRecord &row)
{
    lastPosted_ = row;
    // Emitted directly, without touching posted_.
    Q_EMIT rowsPosted();
}

Dataset::Dataset(DbConnection &db, const QString &name, const QString &table,
                 const QStringList &declaredColumns, const QString &orderBy,
                 const QString &filter, QObject *parent)
    : QObject(parent)
    , db_(db)
    , table_(table)
    , declared_(declaredColumns)
    , orderBy_(orderBy)
    , filter_(filter)
{
    setObjectName(name);
    // The dataset closes before its connection goes away.
    connect(&db_, &DbConnection::aboutToDisconnect, this, &Dataset::close);
    // An open dataset keeps the rows it read through an outage of its
    // connection and reads them again once the connection is back.
    connect(&db_, &DbConnection::linkRestored, this, [this] {
        try {
            // A failed refresh is ignored. While the dataset is closed, refresh returns at once.
            refresh();
        } catch (const std::exception &) {
        }
    });
}

Dataset::~Dataset()
{
    // After close, model_ is already null and deleteLater owns the old model.
    delete model_;
}

void Dataset::open()
{
    // An open dataset returns here, so afterOpen does not run again.
    if (model_)
        return;
    QSqlDatabase database = db_.database();

    // Let the server say what is wrong with the table in its own words.
    db_.exec(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(DbConnection::quoteName(table_)));

    auto *m = new DatasetModel(this, database, orderBy_);
    // OnRowChange: edits are stored when the view moves to another row.
    m->setEditStrategy(QSqlTableModel::OnRowChange);
    m->setTable(table_);
    const QSqlRecord rec = m->record();
    // A declared column missing from the table deletes the new model and throws, leaving the
    // dataset closed.
    for (const QString &column : declared_) {
        if (rec.indexOf(column) < 0) {
            delete m;
            throw DbError(QStringLiteral("Field '%1' not found in table '%2'").arg(column, table_).toStdString());
        }
    }
    if (!filter_.isEmpty())
        m->setFilter(filter_);
    if (!m->select()) {
        const QString text = dbErrorText(m->lastError());
        delete m;
        throw DbError(text.toStdString());
    }
    // model_ is set only after every check passes, so isOpen stays false on any failure above.
    model_ = m;
    // All rows are fetched at once so that rowCount and field see every row, not just the first
    // batch.
    fetchAll();
    // Each new model gets its own connection, made again on every reopen.
    connect(m, &DatasetModel::rowsPosted, this, [this] {
        if (afterPost_)
            dialogs::guarded(afterPost_);
    });
    Q_EMIT opened();
    // A throw from afterOpen leaves open with the dataset already open and opened already emitted.
    if (afterOpen_)
        afterOpen_();
}

void Dataset::close()
{
    if (!model_)
        return;
    Q_EMIT aboutToClose();
    DatasetModel *m = model_;
    // model_ is cleared at once so that isOpen is false during closed. The model itself is deleted
    // later, after control returns to the event loop.
    model_ = nullptr;
    m->deleteLater();
    Q_EMIT closed();
}

void Dataset::refresh()
{
    if (!model_)
        return;
    if (!model_->select())
        throw DbError(dbErrorText(model_->lastError()).toStdString());
    fetchAll();
}

void Dataset::fetchAll()
{
    // Fetches until the model reports that nothing more can be fetched.
    while (model_->canFetchMore())
        model_->fetchMore();
}

int Dataset::rowCount() const
{
    return model_ ? model_->rowCount() : 0;
}

QVariant Dataset::field(int row, const QString &column) const
{
    if (!model_)
        throw DbError(QStringLiteral("Dataset %1 is closed").arg(objectName()).toStdString());
    if (row < 0 || row >= model_->rowCount())
        throw DbError(QStringLiteral("Dataset %1 has no row %2").arg(objectName()).arg(row).toStdString());
    // Extras are checked before stored columns, so an extra hides a stored column of the same
    // name.
    for (const Extra &e : extras_) {
        if (e.name.compare(column, Qt::CaseInsensitive) != 0)
            continue;
        // A computed column ignores its lookup fields.
        if (e.compute)
            return e.compute(row);
        if (!e.source || !e.source->isOpen())
            return QVariant();
        const QVariant key = field(row, e.keyColumn);
        if (key.isNull())
            return QVariant();
        // Keys are compared as text, so 5 and "5" match. The first matching source row wins.
        const QString keyText = key.toString();
        for (int r = 0; r < e.source->rowCount(); ++r) {
            if (e.source->field(r, e.sourceKey).toString() == keyText)
                return e.source->field(r, e.resultColumn);
        }
        return QVariant();
    }
    const QSqlRecord rec = model_->record(row);
    const int idx = rec.indexOf(column);
    if (idx < 0)
        throw DbError(QStringLiteral("Field '%1' not found").arg(column).toStdString());
    return rec.value(idx);
}

void Dataset::addLookup(const QString &name, const QString &keyColumn, Dataset *source,
                        const QString &sourceKey, const QString &resultColumn)
{
    Extra e;
    e.name = name;
    e.keyColumn = keyColumn;
    e.source = source;
    e.sourceKey = sourceKey;
    e.resultColumn = resultColumn;
    extras_.append(e);
}

void Dataset::addComputed(const QString &name, std::function<QVariant(int)> compute)
{
    Extra e;
    e.name = name;
    e.compute = std::move(compute);
    extras_.append(e);
}

