/*
 * Implements a table view that edits a Dataset row by row. The dataset's source model feeds a
 * GridModel, a GridProxy filters and sorts it for the view, and a GridHeader, GridSelectionModel
 * and GridDelegate join in. The grid tracks its edit state in three members: newRow_ for an
 * inserted row not yet stored, newRowChanged_ for whether anything was typed into it, and editing_
 * for an edit under way; state() combines these with the model's dirty flag. allowRowChange runs
 * leaveRow, which posts or drops the row, when the current row would change, unless moving_ marks
 * one of the grid's own moves. Filtering, sorting and refreshing call leaveRow first.
 */
#include "widgets/datagrid.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "services/dataset.h"
#include "services/dbconnection.h"
#include "services/dialogs.h"
#include "widgets/datagrid_p.h"
#include "widgets/griddialogs.h"

// ----------------------------------------------------------------- DataGrid

DataGrid::DataGrid(Dataset &dataset, const QList<GridColumn> &columns, QWidget *parent)
    : QTableView(parent)
    , dataset_(&dataset)
    , columns_(columns)
{
    model_ = new GridModel(dataset, columns_, this);
    proxy_ = new GridProxy(this);
    proxy_->setSourceModel(model_);
    header_ = new GridHeader(model_, this);
    setHorizontalHeader(header_);
    setModel(proxy_);
    // Qt's setSelectionModel leaves the old model to the caller, so the standard one is kept here
    // and deleted right after the swap.
    QItemSelectionModel *standard = selectionModel();
    setSelectionModel(new GridSelectionModel(proxy_, this));
    delete standard;
    delegate_ = new GridDelegate(model_, this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setSectionsClickable(false);
    // Column indexes of columns_ are the model's column numbers, so the hidden flags apply by
    // position.
    for (int c = 0; c < columns_.size(); ++c)
        setColumnHidden(c, columns_[c].hidden);

    // Widths, order and hidden columns survive a re-read of the dataset.
    auto headerState = std::make_shared<QByteArray>();
    // Both lambdas share the saved state through the shared_ptr. It is saved just before a reset
    // and restored right after it, and only then does onReset run.
    connect(proxy_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, headerState] { *headerState = header_->saveState(); });
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this, headerState] {
        header_->restoreState(*headerState);
        onReset();
    });
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &DataGrid::notifyState);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &DataGrid::notifyState);
    connect(model_, &GridModel::edited, this, &DataGrid::onEdited);
    connect(delegate_, &GridDelegate::editorOpened, this, [this] {
        editing_ = true;
        notifyState();
    });
    // Connected after the swap, so the signal comes from the GridSelectionModel and not from the
    // deleted standard one.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::notifyState);
    connect(header_, &GridHeader::filterEdited, this, &DataGrid::applyQuickFilter);
    // Run once at construction to set the first current cell and the edit triggers.
    onReset();
}

DataGrid::~DataGrid() = default;

QSqlTableModel *DataGrid::source() const
{
    return model_->source();
}

int DataGrid::columnOf(const QString &field) const
{
    // The field name matches regardless of case; -1 when no column has it.
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

DataGrid::State DataGrid::state() const
{
    QSqlTableModel *m = source();
    if (!m)
        return State::Inactive;
    // The order matters: an inserted row reads as Insert even while it is dirty or being edited.
    if (newRow_.isValid())
        return State::Insert;
    if (editing_ || m->isDirty())
        return State::Edit;
    return State::Browse;
}

int DataGrid::rowCount() const
{
    return proxy_->rowCount();
}

int DataGrid::currentViewRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? cur.row() : -1;
}

int DataGrid::currentDatasetRow() const
{
    const QModelIndex cur = currentIndex();
    return cur.isValid() ? proxy_->mapToSource(cur).row() : -1;
}

QString DataGrid::cellText(int viewRow, int column) const
{
    // viewRow counts proxy rows, after filtering and sorting.
    return proxy_->index(viewRow, column).data(Qt::DisplayRole).toString();
}

bool DataGrid::searchable(int column) const
{
    const GridColumn::Kind kind = columns_.value(column).kind;
    // columns_.value gives a default column for an index out of range, and the range test then
    // rejects that index anyway.
    return column >= 0 && column < columns_.size() && kind != GridColumn::Secret && kind != GridColumn::Flag;
}

int DataGrid::firstVisibleColumn() const
{
    // Walks the columns in visual order, so a column dragged to the far left wins; 0 when every
    // column is hidden.
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (!isColumnHidden(logical))
            return logical;
    }
    return 0;
}

void DataGrid::notifyState()
{
    // A double click, the platform edit key and a click on the selected cell always open an
    // editor.
    EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked;
    // Typing edits a row that is already in edit; otherwise it searches.
    if (state() == State::Edit || state() == State::Insert)
        triggers |= QAbstractItemView::AnyKeyPressed;
    setEditTriggers(triggers);
    Q_EMIT stateChanged();
}

void DataGrid::onReset()
{
    // A reset drops any pending new row and edit, since the model rows they pointed at are gone.
    newRow_ = QPersistentModelIndex();
    newRowChanged_ = false;
    editing_ = false;
    // Only a grid without a current cell is placed on the first row, at its first visible column.
    if (rowCount() > 0 && !currentIndex().isValid())
        moveTo(0, firstVisibleColumn());
    notifyState();
}

void DataGrid::onEdited(int row)
{
    // Typing into the new row marks it as changed, so leaving it then posts it instead of dropping
    // it.
    if (newRow_.isValid() && newRow_.row() == row)
        newRowChanged_ = true;
    editing_ = true;
    notifyState();
}

void DataGrid::moveTo(int viewRow, int column)
{
    // With moving_ set, allowRowChange lets this move through without posting.
    moving_ = true;
    setCurrentIndex(proxy_->index(viewRow, column));
    moving_ = false;
}

void DataGrid::commitAndCloseEditor()
{
    if (QWidget *editor = delegate_->openEditor()) {
        // commitData writes the editor's value to the model before the editor closes;
        // discardEditor closes it without writing.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::discardEditor()
{
    if (QWidget *editor = delegate_->openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DataGrid::allowRowChange(const QPersistentModelIndex &target)
{
    if (moving_)
        return true;
    const QModelIndex cur = currentIndex();
    // A move within one row, or a move from or to no cell, needs nothing posted.
    if (!cur.isValid() || !target.isValid() || cur.row() == target.row())
        return true;
    return leaveRow();
}

bool DataGrid::leaveRow()
{
    commitAndCloseEditor();
    // An inserted row nobody typed into is dropped, not stored, and leaving it always succeeds.
    if (newRow_.isValid() && !newRowChanged_) {
        dropNewRow();
        return true;
    }
    QSqlTableModel *m = source();
    // A failed post returns false, which keeps the current row where it is.
    if (m && m->isDirty())
        return post();
    if (editing_) {
        editing_ = false;
        notifyState();
    }
    return true;
}

void DataGrid::dropNewRow()
{
    QSqlTableModel *m = source();
    // The row is taken before newRow_ is cleared, because clearing it loses the index.
    const int row = newRow_.row();
    newRow_ = QPersistentModelIndex();
    newRowChanged_ = false;
    editing_ = false;
    if (m && row >= 0) {
        // The view moves the current cell off the row as it goes: no row is
        // left in the sense of posting it.
        const QScopedValueRollback<bool> guard(moving_, true);
        // Reverting an inserted row takes it out of the table model.
        m->revertRow(row);
    }
    notifyState();
}

bool DataGrid::goToRow(int viewRow, int column)
{
    if (viewRow < 0 || viewRow >= rowCount())
        return false;
    // A negative column keeps the current column, or takes the first visible one when there is no
    // current cell.
    if (column < 0)
        column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    const QPersistentModelIndex target(proxy_->index(viewRow, column));
    setCurrentIndex(target);
    // The move can be refused when the row left fails to post, so success is judged by where the
    // current cell ended up.
    return currentIndex() == QModelIndex(target);
}

bool DataGrid::first()
{
    return goToRow(0);
}

bool DataGrid::prior()
{
    // With no current row, currentViewRow gives -1: prior then asks for row -2 and fails, while
    // next goes to row 0.
    return goToRow(currentViewRow() - 1);
}

bool DataGrid::next()
{
    return goToRow(currentViewRow() + 1);
}

bool DataGrid::last()
{
    return goToRow(rowCount() - 1);
}

void DataGrid::insertRow()
{
    QSqlTableModel *m = source();
    // The current row is left, posted or dropped, first; if that fails, nothing is inserted.
    if (!m || !leaveRow())
        return;
    // The new row goes in at the current dataset row, pushing that row down, or at 0 with no
    // current row. For example, with row 3 current, the new row becomes 3 and the old one 4.
    const int row = qMax(0, currentDatasetRow());
    const int column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    if (!m->insertRow(row)) {
        dialogs::reportFailure(dbErrorText(m->lastError()));
        return;
    }
    newRow_ = QPersistentModelIndex(model_->index(row, 0));
    newRowChanged_ = false;
    editing_ = false;
    // moving_ lets the jump onto the new row pass allowRowChange without leaving the row just left
    // a second time.
    moving_ = true;
    setCurrentIndex(proxy_->mapFromSource(model_->index(row, column)));
    moving_ = false;
    notifyState();
}

void DataGrid::deleteRow()
{
    QSqlTableModel *m = source();
    const int row = currentDatasetRow();
    if (!m || row < 0)
        return;
    if (!dialogs::confirm(QStringLiteral("Удалить запись?")))
        return;
    discardEditor();
    // Deleting the new row that was never stored only drops it, so nothing reaches the table.
    if (newRow_.isValid() && newRow_.row() == row) {
        dropNewRow();
        return;
    }
    const QScopedValueRollback<bool> guard(moving_, true);
    // Other pending edits are discarded before the delete.
    if (m->isDirty())
        m->revertAll();
    editing_ = false;
    // The view row and column are saved so the grid lands near the same place after the re-read.
    const int viewRow = currentViewRow();
    const int column = currentIndex().column();
    if (!m->removeRow(row)) {
        const QString text = dbErrorText(m->lastError());
        // A refused delete is reverted, so the row shows as before and the error is reported.
        m->revertRow(row);
        notifyState();
        dialogs::reportFailure(text);
        return;
    }
    // The table model keeps an empty row in place of a deleted one until the
    // table is read again.
    dataset_->refresh();
    if (rowCount() > 0)
        moveTo(qMin(viewRow, rowCount() - 1), column);
    notifyState();
}

void DataGrid::editRow()
{
    // Only a browsing grid with a current cell enters edit, and edit() then opens the editor on
    // that cell.
    if (state() != State::Browse || !currentIndex().isValid())
        return;
    editing_ = true;
    notifyState();
    edit(currentIndex());
}

bool DataGrid::post()
{
    QSqlTableModel *m = source();
    if (!m)
        return false;
    commitAndCloseEditor();
    // A new row with nothing typed is stored with the table's defaults instead of being submitted
    // from the model.
    if (newRow_.isValid() && !newRowChanged_)
        return postDefaultsRow();
    // With nothing pending, the grid only leaves the edit state.
    if (!m->isDirty()) {
        editing_ = false;
        newRow_ = QPersistentModelIndex();
        notifyState();
        return true;
    }
    // On failure the row stays in edit, and the state is updated before the error is shown.
    if (!m->submit()) {
        const QString text = dbErrorText(m->lastError());
        notifyState();
        dialogs::reportFailure(text);
        return false;
    }
    editing_ = false;
    newRow_ = QPersistentModelIndex();
    newRowChanged_ = false;
    notifyState();
    return true;
}

bool DataGrid::postDefaultsRow()
{
    // Nothing was typed into the new row: it is stored with the table's
    // defaults throughout, then shown as the table holds it.
    const int viewRow = currentViewRow();
    const int column = qMax(0, currentIndex().column());
    QSqlRecord stored;
    try {
        // A refused insert leaves the new row in place, still in insert.
        const QString table = DbConnection::quoteName(dataset_->table());
        const QVariant id =
            dataset_->connection().exec(QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table)).lastInsertId();
        dropNewRow();
        dataset_->refresh();
        int target = qBound(0, viewRow, rowCount() - 1);
        int storedRow = -1;
        const QSqlRecord rec = source()->record();
        // The stored row is found by the new id in each auto-value column, and the last match
        // wins. When the insert gave no id, the grid stays at the old view row, clamped to the
        // rows now shown.
        for (int i = 0; i < rec.count() && id.isValid(); ++i) {
            if (!rec.field(i).isAutoValue())
                continue;
            for (int r = 0; r < rowCount(); ++r) {
                const int row = proxy_->mapToSource(proxy_->index(r, 0)).row();
                if (source()->data(source()->index(row, i)) == id) {
                    target = r;
                    storedRow = row;
                }
            }
        }
        if (rowCount() > 0)
            moveTo(target, column);
        // Without a found row, the record passed on is the table's empty field layout.
        stored = storedRow >= 0 ? source()->record(storedRow) : rec;
    } catch (const std::exception &e) {
        dialogs::reportFailure(QString::fromUtf8(e.what()));
        notifyState();
        return false;
    }
    // The stored row counts as posted, as any other insert does.
    if (auto *posted = qobject_cast<DatasetModel *>(source()))
        posted->notePosted(stored);
    notifyState();
    return true;
}

void DataGrid::cancel()
{
    QSqlTableModel *m = source();
    discardEditor();
    // A pending new row is cancelled by dropping it. Other edits are reverted with moving_ set, so
    // the view's own moves post nothing.
    if (newRow_.isValid()) {
        dropNewRow();
        return;
    }
    if (m) {
        const QScopedValueRollback<bool> guard(moving_, true);
        m->revertAll();
    }
    editing_ = false;
    notifyState();
}

void DataGrid::refresh()
{
    if (!source() || !leaveRow())
        return;
    // The position is saved to return to after the re-read, clamped when the rows shrink.
    const int viewRow = currentViewRow();
    const int column = qMax(0, currentIndex().column());
    dataset_->refresh();
    if (rowCount() > 0)
        moveTo(qBound(0, viewRow, rowCount() - 1), column);
    notifyState();
}

bool DataGrid::quickSearch(const QString &text)
{
    const QModelIndex cur = currentIndex();
    // Searches only the current column, from the top, by prefix and ignoring case; Secret and Flag
    // columns are never searched.
    if (!cur.isValid() || text.isEmpty() || !searchable(cur.column()))
        return false;
    for (int r = 0; r < rowCount(); ++r) {
        const QString value = proxy_->index(r, cur.column()).data(GridModel::FilterRole).toString();
        if (value.startsWith(text, Qt::CaseInsensitive))
            return goToRow(r, cur.column());
    }
    return false;
}

bool DataGrid::findNext(const QString &text, int column, Match match, bool caseSensitive)
{
    const int rows = rowCount();
    if (rows == 0 || !searchable(column))
        return false;
    const Qt::CaseSensitivity cs = caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const int start = currentViewRow();
    // Starts at the row after the current one and wraps, trying each row once and the current row
    // last. For example, with five rows and row 3 current, it tries 4, 0, 1, 2, 3; with no current
    // row (start -1) it tries 0 to 4.
    for (int step = 1; step <= rows; ++step) {
        const int r = (start + step) % rows;
        const QString value = proxy_->index(r, column).data(GridModel::FilterRole).toString();
        const bool hit = match == Match::Beginning ? value.startsWith(text, cs)
            : match == Match::Anywhere             ? value.contains(text, cs)
                                                   : value.compare(text, cs) == 0;
        if (hit)
            return goToRow(r, column);
    }
    return false;
}

bool DataGrid::setFilterCondition(int column, FilterOp op, const QString &value)
{
    // A filter changes which rows are shown, so the current row is left first, and a failed post
    // means no filter is set.
    if (!searchable(column) || !leaveRow())
        return false;
    proxy_->setCondition(column, op, value);
    return true;
}

void DataGrid::clearFilterCondition()
{
    if (leaveRow())
        proxy_->clearCondition();
}

bool DataGrid::hasFilterCondition() const
{
    return proxy_->hasCondition();
}

bool DataGrid::sortRows(int column, Qt::SortOrder order)
{
    // Column -1 is allowed: the proxy goes back to source order and the sort indicator is hidden.
    if ((column >= 0 && !searchable(column)) || !leaveRow())
        return false;
    proxy_->sort(column, order);
    header_->setSortIndicatorShown(column >= 0);
    if (column >= 0)
        header_->setSortIndicator(column, order);
    return true;
}

void DataGrid::setQuickFilterVisible(bool visible)
{
    // Hiding clears the edits and re-applies the filter, so no hidden filter stays active.
    if (!visible) {
        header_->clearEdits();
        applyQuickFilter();
    }
    header_->setFilterRowVisible(visible);
    updateGeometries();
}

bool DataGrid::quickFilterVisible() const
{
    return header_->filterRowVisible();
}

QLineEdit *DataGrid::quickFilterEdit(int column) const
{
    return header_->filterEdit(column);
}

void DataGrid::applyQuickFilter()
{
    if (!leaveRow())
        return;
    // Applied only after the current row has been left.
    proxy_->setQuickFilter(header_->prefixes());
}

template <class Dialog>
void DataGrid::openDialog(QPointer<QDialog> &slot)
{
    // One dialog of each kind at a time, reused while it exists. WA_DeleteOnClose frees it on
    // close, the QPointer then reads null, and the next call builds a new one.
    if (!slot) {
        slot = new Dialog(this);
        slot->setAttribute(Qt::WA_DeleteOnClose);
    }
    slot->open();
    slot->raise();
}

void DataGrid::showFindDialog()
{
    openDialog<GridFindDialog>(findDialog_);
}

void DataGrid::showColumnsDialog()
{
    openDialog<GridColumnsDialog>(columnsDialog_);
}

void DataGrid::showFilterDialog()
{
    openDialog<GridFilterDialog>(filterDialog_);
}

void DataGrid::showSortDialog()
{
    openDialog<GridSortDialog>(sortDialog_);
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    // Only Ctrl on its own counts; Ctrl with Shift or another modifier falls through to the view.
    if (event->modifiers() == Qt::ControlModifier) {
        switch (event->key()) {
        case Qt::Key_F: showFindDialog(); return;
        case Qt::Key_W: showColumnsDialog(); return;
        case Qt::Key_T: showFilterDialog(); return;
        case Qt::Key_S: showSortDialog(); return;
        case Qt::Key_Q: setQuickFilterVisible(true); return;
        case Qt::Key_H: setQuickFilterVisible(false); return;
        default: break;
        }
    }
    // Escape cancels the row's edit or insert only when no editor is open; otherwise the view
    // handles the key.
    if (event->key() == Qt::Key_Escape && !delegate_->openEditor() && state() != State::Browse
        && state() != State::Inactive) {
        cancel();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    // A click on another row moves there first, so that the row left is
    // posted before the click does anything on the new one (a check box
    // ticked, say). When the post fails, the whole click is dropped.
    swallowClick_ = false;
    const QPersistentModelIndex target(indexAt(event->position().toPoint()));
    const QModelIndex cur = currentIndex();
    if (target.isValid() && cur.isValid() && target.row() != cur.row()) {
        const int row = target.row();
        // NoUpdate moves the current index without touching the selection, and the move may be
        // refused when the row left fails to post.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        // The row test also catches a post that re-read the rows, moving the persistent target to
        // another row.
        if (currentIndex() != QModelIndex(target) || target.row() != row) {
            swallowClick_ = true;
            event->accept();
            return;
        }
    }
    // Reached only when no row change was refused, so the click then acts on the cell.
    QTableView::mousePressEvent(event);
    // A press taken by a check box selects nothing by itself.
    if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void DataGrid::mouseMoveEvent(QMouseEvent *event)
{
    // swallowClick_ keeps the move, release and double click of a dropped press away from the
    // view; the release clears it.
    if (swallowClick_)
        return event->accept();
    QTableView::mouseMoveEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (swallowClick_) {
        swallowClick_ = false;
        return event->accept();
    }
    QTableView::mouseReleaseEvent(event);
}

void DataGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (swallowClick_)
        return event->accept();
    QTableView::mouseDoubleClickEvent(event);
}

void DataGrid::keyboardSearch(const QString &search)
{
    // Keys typed in quick succession make one search text.
    if (!searchTimer_.isValid() || searchTimer_.elapsed() > QApplication::keyboardInputInterval())
        searchText_.clear();
    searchText_ += search;
    searchTimer_.start();
    // Each key searches again with the whole text so far, so "ab" after "a" narrows the match.
    quickSearch(searchText_);
}
