#pragma once

#include <QColor>
#include <QElapsedTimer>
#include <QList>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QStringList>
#include <QTableView>

class Dataset;
class QLineEdit;
class QSqlTableModel;
class QToolButton;
class GridDelegate;
class GridHeader;
class GridModel;
class GridProxy;

// How a grid shows one column of its dataset.
struct GridColumn {
    enum Kind {
        Plain,     // the stored value; typed text is converted to the column's type
        Flag,      // 0/1 as a check box
        Secret,    // an access code: each character shown as "*", typing replaces it
        PickText,  // a list of texts offered; the text is stored
        PickIndex, // a list of names offered; the position in the list is stored
        Extra      // a lookup or computed column of the dataset; read-only
    };
    QString field;
    QString title;
    Kind kind = Plain;
    QStringList picks;
    int decimals = -1;   // fixed decimals for a number column; -1: as stored
    bool hidden = false;
    QColor background;   // invalid: the grid's own
};

// A data grid over one dataset: cells edited in place, the edited row stored
// when the current row changes (or by post()), a new row that was not
// changed dropped when it is left, an edit the database refuses reported in
// the failure box while the row stays in edit. Follows its dataset through
// close and reopen. Offers find (Ctrl+F), column chooser (Ctrl+W), filter
// (Ctrl+T), sort (Ctrl+S), the quick filter row (Ctrl+Q shows, Ctrl+H hides)
// and a quick search by typing (letter case ignored, the beginning of a value
// matched). Filtering and sorting happen in the grid, never in SQL.
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum class Match { Beginning, Anywhere, Whole };
    enum class FilterOp { Equal, NotEqual, Less, Greater, LessOrEqual, GreaterOrEqual, Contains, BeginsWith, Empty, NotEmpty };

    DataGrid(Dataset &dataset, const QList<GridColumn> &columns, QWidget *parent = nullptr);
    ~DataGrid() override;

    const QList<GridColumn> &gridColumns() const { return columns_; }
    // The grid column showing `field` (letter case ignored), -1 when none.
    int columnOf(const QString &field) const;

    State state() const;
    // Rows shown (after filters).
    int rowCount() const;
    // The current row as shown, -1 when none; and as a row of the dataset.
    int currentViewRow() const;
    int currentDatasetRow() const;
    // A cell as shown.
    QString cellText(int viewRow, int column) const;

    // Navigator actions. A move that would leave a row whose post fails is
    // refused: the functions then return false.
    bool first();
    bool prior();
    bool next();
    bool last();
    bool goToRow(int viewRow, int column = -1);
    void insertRow();
    void deleteRow();
    void editRow();
    bool post();
    void cancel();
    void refresh();

    // Finding and narrowing what is shown.
    bool quickSearch(const QString &text);
    bool findNext(const QString &text, int column, Match match, bool caseSensitive);
    bool setFilterCondition(int column, FilterOp op, const QString &value);
    void clearFilterCondition();
    bool hasFilterCondition() const;
    bool sortRows(int column, Qt::SortOrder order);   // column -1: the dataset's order
    void setQuickFilterVisible(bool visible);
    bool quickFilterVisible() const;
    QLineEdit *quickFilterEdit(int column) const;
    // Columns that finding, filtering and sorting may look into (not the
    // access codes, not the check boxes).
    bool searchable(int column) const;

    void showFindDialog();
    void showColumnsDialog();
    void showFilterDialog();
    void showSortDialog();

Q_SIGNALS:
    void stateChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyboardSearch(const QString &search) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    friend class GridSelectionModel;
    // Asked before the current row changes to `target`; may drop a new row
    // (then `target` follows). False refuses the change.
    bool allowRowChange(const QPersistentModelIndex &target);
    bool leaveRow();
    void dropNewRow();
    bool postDefaultsRow();
    void commitAndCloseEditor();
    void discardEditor();
    void moveTo(int viewRow, int column);
    int firstVisibleColumn() const;
    void onReset();
    void onEdited(int row);
    void notifyState();
    void applyQuickFilter();
    QSqlTableModel *source() const;
    template <class Dialog> void openDialog(QPointer<QDialog> &slot);

    QPointer<Dataset> dataset_;
    QList<GridColumn> columns_;
    GridModel *model_ = nullptr;
    GridProxy *proxy_ = nullptr;
    GridDelegate *delegate_ = nullptr;
    GridHeader *header_ = nullptr;
    QPersistentModelIndex newRow_;   // the inserted row not yet stored
    bool newRowChanged_ = false;
    bool editing_ = false;
    bool moving_ = false;
    bool swallowClick_ = false;
    QString searchText_;
    QElapsedTimer searchTimer_;
    QPointer<QDialog> findDialog_, columnsDialog_, filterDialog_, sortDialog_;
};

// The navigator bar under a grid: first, previous, next, last, insert,
// delete, edit, post, cancel, refresh.
class GridNavigator : public QWidget
{
    Q_OBJECT
public:
    GridNavigator(DataGrid *grid, QWidget *parent = nullptr);
    QToolButton *button(const char *name) const;

private:
    void update();
    DataGrid *grid_;
};
