#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class DbConnection;
class Log;

// One named row's place on the diagram as the server gets it: key (ParamKey),
// top, left, height, width, fontsize, type, color0, color1, formula, each as
// text, an empty or NULL column given as "0".
struct LayoutRecord {
    QString key, top, left, height, width, fontsize, type, color0, color1, formula;
};

// The layout publisher ("Мастер таблица"): copies the layout of every named
// row of the local `main` into the server table named after the object
// followed by "_m". The publish that finds that table missing creates it,
// registers the object in `settings` (when it has no row yet) and inserts
// one row per record; later publishes update the rows by their key only.
class LayoutPublisher : public QObject
{
    Q_OBJECT
public:
    LayoutPublisher(DbConnection &local, DbConnection &server, Log &log, QObject *parent = nullptr);

    // One publish. Every failure is logged: after the connect as
    // "Ошибка создания мастер таблицы" and the text of the last server
    // statement (parameters as "?": no value, no secret in it).
    void publish(const QString &objName);

Q_SIGNALS:
    // The progress bar: a new run of `maximum` steps starts at 0; one step
    // more is done.
    void progressStarted(int maximum);
    void progressStep();

private:
    std::vector<LayoutRecord> collect();
    void runStatement(const QString &sql, const QStringList &params = {});
    // The bar set to the records, then `sql` once per record, one step each.
    void runPerRecord(const QString &sql, const std::vector<LayoutRecord> &records,
                      const std::function<QStringList(const LayoutRecord &)> &params);
    void step();

    DbConnection &local_;
    DbConnection &server_;
    Log &log_;
    QString lastStatement_;
};
