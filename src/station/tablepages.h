#pragma once

#include <QList>
#include <QString>

#include "widgets/datagrid.h"

class Dataset;
class QWidget;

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

// Puts the grid over `dataset` and its navigator below it at the end of the
// page's vertical layout; returns the grid.
DataGrid *fillTablePage(QWidget *page, Dataset &dataset, const QList<GridColumn> &columns, const char *gridName,
                        const char *navigatorName);
