/*
 * Builds the grid's find, column, filter and sort dialogs. Each is parented to the DataGrid it
 * works on and passes the user's choices straight to that grid's methods. Column combos come from
 * columnChooser, which lists only searchable columns and stores each one's logical column number
 * as item data, so the dialogs read currentData rather than the combo row. addButton puts buttons
 * into a row that buttonRow appends below whatever the dialog already holds.
 */
#include "widgets/griddialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "widgets/datagrid.h"

namespace {

QPushButton *addButton(QDialog *dialog, QBoxLayout *row, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, dialog);
    b->setObjectName(QLatin1String(name));
    // Without auto-default, pressing Enter in a field of the dialog does not click one of its
    // buttons.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

// The columns a dialog may offer, titles shown, column numbers as data.
QComboBox *columnChooser(DataGrid *grid, QWidget *parent, const char *name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    const QList<GridColumn> &columns = grid->gridColumns();
    for (int c = 0; c < columns.size(); ++c)
        if (grid->searchable(c))
            box->addItem(columns[c].title, c);
    // Preselects the grid's current column. findData gives -1 when that column is not offered (it
    // is not searchable, or there is no current cell), and then the first item stays selected.
    const int current = box->findData(grid->currentIndex().column());
    if (current >= 0)
        box->setCurrentIndex(current);
    return box;
}

QHBoxLayout *buttonRow(QVBoxLayout *outer)
{
    // The row goes below everything already added to outer, so each dialog calls this after
    // building its form.
    auto *row = new QHBoxLayout;
    outer->addLayout(row);
    return row;
}

} // namespace

GridFindDialog::GridFindDialog(DataGrid *grid)
    : QDialog(grid)
    , grid_(grid)
{
    setObjectName(QStringLiteral("dlgFind"));
    setWindowTitle(QStringLiteral("Поиск"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    text_ = new QLineEdit(this);
    text_->setObjectName(QStringLiteral("edtFindText"));
    form->addRow(QStringLiteral("Текст:"), text_);
    column_ = columnChooser(grid, this, "cbFindColumn");
    form->addRow(QStringLiteral("Поле:"), column_);
    match_ = new QComboBox(this);
    match_->setObjectName(QStringLiteral("cbFindMatch"));
    // The item order matches the matches array in findNext.
    match_->addItems({QStringLiteral("С начала значения"), QStringLiteral("В любой части значения"),
                      QStringLiteral("Значение целиком")});
    form->addRow(QStringLiteral("Совпадение:"), match_);
    caseSensitive_ = new QCheckBox(QStringLiteral("Учитывать регистр"), this);
    caseSensitive_->setObjectName(QStringLiteral("chkFindCase"));
    form->addRow(caseSensitive_);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblFindStatus"));
    outer->addWidget(status_);
    QHBoxLayout *row = buttonRow(outer);
    connect(addButton(this, row, "btnFindNext", QStringLiteral("Найти далее")), &QPushButton::clicked, this,
            &GridFindDialog::findNext);
    connect(addButton(this, row, "btnFindClose", QStringLiteral("Закрыть")), &QPushButton::clicked, this,
            &QDialog::close);
}

// With an empty chooser (no searchable column) this returns false without searching. Otherwise the
// match row picks its entry of matches by position, and qMax turns -1 into the first entry. The
// status line is blanked on success and shows the failure text otherwise.
bool GridFindDialog::findNext()
{
    static const DataGrid::Match matches[] = {DataGrid::Match::Beginning, DataGrid::Match::Anywhere,
                                              DataGrid::Match::Whole};
    const bool found = column_->currentIndex() >= 0
        && grid_->findNext(text_->text(), column_->currentData().toInt(), matches[qMax(0, match_->currentIndex())],
                           caseSensitive_->isChecked());
    status_->setText(found ? QString() : QStringLiteral("Не найдено"));
    return found;
}

// Every column, hidden or not, gets a checkable list item that is ticked while the column is
// shown.
GridColumnsDialog::GridColumnsDialog(DataGrid *grid)
    : QDialog(grid)
{
    setObjectName(QStringLiteral("dlgColumns"));
    setWindowTitle(QStringLiteral("Столбцы"));
    auto *outer = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("lstColumns"));
    const QList<GridColumn> &columns = grid->gridColumns();
    for (int c = 0; c < columns.size(); ++c) {
        auto *item = new QListWidgetItem(columns[c].title, list_);
        // The item keeps its column number, so the handler below needs no lookup by title.
        item->setData(Qt::UserRole, c);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(grid->isColumnHidden(c) ? Qt::Unchecked : Qt::Checked);
    }
    // This is connected only after the items are filled, so setting their initial ticks hides or
    // shows nothing. Any later change to an item, a tick included, re-applies that column's
    // visibility on the grid.
    connect(list_, &QListWidget::itemChanged, grid, [grid](QListWidgetItem *item) {
        grid->setColumnHidden(item->data(Qt::UserRole).toInt(), item->checkState() != Qt::Checked);
    });
    outer->addWidget(list_);
    connect(addButton(this, buttonRow(outer), "btnColumnsClose", QStringLiteral("Закрыть")), &QPushButton::clicked,
            this, &QDialog::close);
}

GridFilterDialog::GridFilterDialog(DataGrid *grid)
    : QDialog(grid)
    , grid_(grid)
{
    setObjectName(QStringLiteral("dlgFilter"));
    setWindowTitle(QStringLiteral("Фильтр"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    column_ = columnChooser(grid, this, "cbFilterColumn");
    form->addRow(QStringLiteral("Поле:"), column_);
    op_ = new QComboBox(this);
    op_->setObjectName(QStringLiteral("cbFilterOp"));
    // In the order of DataGrid::FilterOp.
    op_->addItems({QStringLiteral("="), QStringLiteral("<>"), QStringLiteral("<"), QStringLiteral(">"),
                   QStringLiteral("<="), QStringLiteral(">="), QStringLiteral("содержит"),
                   QStringLiteral("начинается с"), QStringLiteral("пусто"), QStringLiteral("не пусто")});
    form->addRow(QStringLiteral("Условие:"), op_);
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("edtFilterValue"));
    form->addRow(QStringLiteral("Значение:"), value_);
    QHBoxLayout *row = buttonRow(outer);
    connect(addButton(this, row, "btnFilterApply", QStringLiteral("Применить")), &QPushButton::clicked, this, [this] {
        // Nothing is applied while the chooser is empty, and the operator goes by its row in op_.
        if (column_->currentIndex() >= 0)
            grid_->setFilterCondition(column_->currentData().toInt(), DataGrid::FilterOp(op_->currentIndex()),
                                      value_->text());
    });
    connect(addButton(this, row, "btnFilterClear", QStringLiteral("Снять фильтр")), &QPushButton::clicked, this,
            [this] { grid_->clearFilterCondition(); });
    connect(addButton(this, row, "btnFilterClose", QStringLiteral("Закрыть")), &QPushButton::clicked, this,
            &QDialog::close);
}

GridSortDialog::GridSortDialog(DataGrid *grid)
    : QDialog(grid)
    , grid_(grid)
{
    setObjectName(QStringLiteral("dlgSort"));
    setWindowTitle(QStringLiteral("Сортировка"));
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form);
    column_ = columnChooser(grid, this, "cbSortColumn");
    // An extra first item with data -1 stands for the table's own order. Selecting it overrides
    // columnChooser's preselection, so the dialog opens on it.
    column_->insertItem(0, QStringLiteral("(порядок таблицы)"), -1);
    column_->setCurrentIndex(0);
    form->addRow(QStringLiteral("Поле:"), column_);
    order_ = new QComboBox(this);
    order_->setObjectName(QStringLiteral("cbSortOrder"));
    order_->addItems({QStringLiteral("По возрастанию"), QStringLiteral("По убыванию")});
    form->addRow(QStringLiteral("Порядок:"), order_);
    QHBoxLayout *row = buttonRow(outer);
    connect(addButton(this, row, "btnSortApply", QStringLiteral("Применить")), &QPushButton::clicked, this, [this] {
        // The first item sends -1. Order row 1 means descending, and any other row ascending.
        grid_->sortRows(column_->currentData().toInt(),
                        order_->currentIndex() == 1 ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
    connect(addButton(this, row, "btnSortClose", QStringLiteral("Закрыть")), &QPushButton::clicked, this,
            &QDialog::close);
}
