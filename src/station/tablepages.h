#pragma once

#include <QList>
#include <QString>

#include "widgets/datagrid.h"

class Dataset;
class QTabWidget;

// The columns of the administrator's table grids, left to right.
QList<GridColumn> mainGridColumns();
QList<GridColumn> formulsGridColumns();
QList<GridColumn> peremensGridColumns();
QList<GridColumn> dbtypeGridColumns();
QList<GridColumn> alarmGridColumns();
QList<GridColumn> deviceTypeGridColumns();
QList<GridColumn> corzinaGridColumns();
QList<GridColumn> objectGridColumns();
QList<GridColumn> modemGridColumns();

// Adds a page to `tabs` with the grid over `dataset` and its navigator
// below it; returns the grid.
DataGrid *addTablePage(QTabWidget *tabs, const QString &caption, Dataset &dataset,
                       const QList<GridColumn> &columns, const char *gridName, const char *navigatorName);
