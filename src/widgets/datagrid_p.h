#pragma once
// The parts of a data grid: the column model over the dataset, the filter and
// sort layer, the cell editors, the title row with its quick filter, and the
// selection model that asks the grid before the current row changes.

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <map>

#include "widgets/datagrid.h"

class DatasetModel;
class QLineEdit;

// The grid's columns over the dataset's rows: stored columns read from the
// dataset's table model, lookups and computed columns through Dataset::field.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1,   // the value to order by
        FilterRole,                    // the text to look into
        PendingRole                    // the row holds changes not yet stored
    };

    GridModel(Dataset &dataset, const QList<GridColumn> &columns, QObject *parent);

    QSqlTableModel *source() const;
    const GridColumn &column(int c) const { return columns_.at(c); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // The text shown for a value of column `c`.
    QString displayText(int c, const QVariant &value) const;
    // The text an editor starts with.
    QString editText(int c, const QVariant &value) const;
    QVariant rawValue(int row, int c) const;

Q_SIGNALS:
    // A cell of `row` took a new value.
    void edited(int row);

private:
    void attach();
    void detach();
    void mapColumns();
    QVariant fromText(int c, const QString &text) const;

    QPointer<Dataset> dataset_;
    QPointer<DatasetModel> source_;
    QList<GridColumn> columns_;
    QList<int> sourceColumns_;
};

// Filter condition, quick filter and sort, all on the values the grid shows.
// A row with pending changes always stays in view.
class GridProxy : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit GridProxy(QObject *parent);

    void setCondition(int column, DataGrid::FilterOp op, const QString &value);
    void clearCondition();
    bool hasCondition() const { return conditionColumn_ >= 0; }
    void setQuickFilter(const std::map<int, QString> &prefixes);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    int conditionColumn_ = -1;
    DataGrid::FilterOp op_ = DataGrid::FilterOp::Equal;
    QString value_;
    std::map<int, QString> quick_;
};

// Cell editors: a line edit, a masked line edit for access codes, a list for
// the pick columns.
class GridDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    GridDelegate(GridModel *model, QObject *parent);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void destroyEditor(QWidget *editor, const QModelIndex &index) const override;

    // The editor now open, if any.
    QWidget *openEditor() const { return editor_; }

Q_SIGNALS:
    void editorOpened() const;

private:
    GridModel *model_;
    mutable QPointer<QWidget> editor_;
};

// The title row; while the quick filter is shown, an edit under each title.
class GridHeader : public QHeaderView
{
    Q_OBJECT
public:
    GridHeader(GridModel *model, QWidget *parent);

    void setFilterRowVisible(bool visible);
    bool filterRowVisible() const { return filterRow_; }
    QLineEdit *filterEdit(int logical) const;
    QSize sizeHint() const override;
    // The prefixes typed, by column.
    std::map<int, QString> prefixes() const;
    void clearEdits();

Q_SIGNALS:
    void filterEdited();

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeEdits();
    int filterHeight() const;

    GridModel *model_;
    bool filterRow_ = false;
    QList<QLineEdit *> edits_;
};

// Asks the grid before the current row changes; a refused change also
// leaves the selection as it is until the next change of the current cell.
class GridSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
public:
    GridSelectionModel(QAbstractItemModel *model, DataGrid *grid);

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override;
    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override;

private:
    DataGrid *grid_;
    bool refused_ = false;
};
