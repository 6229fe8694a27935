#pragma once

#include <QDialog>

class DataGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;

// The grid's own dialogs. Each works on the grid that opens it and stays
// open beside it until closed.

// Find (Ctrl+F): the next row, after the current one, whose value in the
// chosen column matches the text.
class GridFindDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFindDialog(DataGrid *grid);
    bool findNext();

private:
    DataGrid *grid_;
    QLineEdit *text_;
    QComboBox *column_;
    QComboBox *match_;
    QCheckBox *caseSensitive_;
    QLabel *status_;
};

// Column chooser (Ctrl+W): a tick per column shows or hides it.
class GridColumnsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridColumnsDialog(DataGrid *grid);

private:
    QListWidget *list_;
};

// Filter (Ctrl+T): one condition on one column.
class GridFilterDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridFilterDialog(DataGrid *grid);

private:
    DataGrid *grid_;
    QComboBox *column_;
    QComboBox *op_;
    QLineEdit *value_;
};

// Sort (Ctrl+S): by one column, either way, or back to the table's order.
class GridSortDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GridSortDialog(DataGrid *grid);

private:
    DataGrid *grid_;
    QComboBox *column_;
    QComboBox *order_;
};
