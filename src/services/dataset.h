#pragma once

#include <QObject>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <QStringList>
#include <QVariant>

#include <functional>

class DbConnection;

// A table model that reports every row it stored (insert or update) and
// orders its rows by a full ORDER BY clause.
class DatasetModel : public QSqlTableModel
{
    Q_OBJECT
public:
    DatasetModel(QObject *parent, const QSqlDatabase &db, const QString &orderBy);

    // Stores the pending row (the view calls this when the row changes).
    bool submit() override;
    // The row stored last, as it was stored.
    const QSqlRecord &lastPosted() const { return lastPosted_; }
    // Reports a row that was stored outside the model (an insert of the
    // table's defaults, say) as this model's own.
    void notePosted(const QSqlRecord &row);

Q_SIGNALS:
    // After a submit that stored at least one row.
    void rowsPosted();

protected:
    QString orderByClause() const override;
    bool updateRowInTable(int row, const QSqlRecord &values) override;
    bool insertRowIntoTable(const QSqlRecord &values) override;

private:
    QString orderBy_;
    int posted_ = 0;
    QSqlRecord lastPosted_;
};

// One dataset of the local database (ZTmain, ZTobject, ..., ZQAlarm): a whole
// table, optionally with a declared column list, a sort and a row filter,
// plus lookup and computed columns. Rows are edited through model() and
// stored when the row changes. The after-open and after-post events are
// plain callbacks, run on the caller's stack.
class Dataset : public QObject
{
    Q_OBJECT
public:
    Dataset(DbConnection &db, const QString &name, const QString &table,
            const QStringList &declaredColumns = {}, const QString &orderBy = {},
            const QString &filter = {}, QObject *parent = nullptr);
    ~Dataset() override;

    const QString &table() const { return table_; }

    // Opens the dataset (connecting first); an open dataset stays as it is and
    // its after-open event does not run again. Throws DbError, also when a
    // declared column is missing from the table or the after-open event fails.
    void open();
    void close();
    bool isOpen() const { return model_ != nullptr; }
    // Re-reads the rows from the database. Throws DbError.
    void refresh();

    // The live model while open, null while closed.
    DatasetModel *model() const { return model_; }
    DbConnection &connection() const { return db_; }

    int rowCount() const;
    // A column of a row by name (letter case ignored), lookup and computed
    // columns included. Throws DbError for an unknown column or row.
    QVariant field(int row, const QString &column) const;

    // A column that is not stored: the `resultColumn` of the row of `source`
    // whose `sourceKey` equals this row's `keyColumn`; null when none matches.
    void addLookup(const QString &name, const QString &keyColumn, Dataset *source,
                   const QString &sourceKey, const QString &resultColumn);
    // A column computed for each row.
    void addComputed(const QString &name, std::function<QVariant(int row)> compute);

    void setAfterOpen(std::function<void()> handler) { afterOpen_ = std::move(handler); }
    // Runs after every stored insert or change. A failure inside it is
    // reported as the toolkit reports an untrapped failure.
    void setAfterPost(std::function<void()> handler) { afterPost_ = std::move(handler); }

Q_SIGNALS:
    void opened();
    void aboutToClose();
    void closed();

private:
    struct Extra {
        QString name;
        QString keyColumn;
        Dataset *source = nullptr;
        QString sourceKey;
        QString resultColumn;
        std::function<QVariant(int)> compute;
    };
    void fetchAll();

    DbConnection &db_;
    QString table_;
    QStringList declared_;
    QString orderBy_;
    QString filter_;
    DatasetModel *model_ = nullptr;
    QList<Extra> extras_;
    std::function<void()> afterOpen_;
    std::function<void()> afterPost_;
};
