/*
 * A data-aware table view over a Dataset. GridModel maps the configured GridColumns onto the
 * dataset's QSqlTableModel; it attaches when the dataset opens and detaches before it closes.
 * GridProxy sorts and filters on top of it, GridDelegate picks the editors, GridHeader adds an
 * optional row of quick-filter edits, and GridSelectionModel asks the grid before the current row
 * changes. DataGrid keeps the row-editing state (an unposted new row, edit mode, a moving_ guard)
 * and posts or reverts a row as it is left. GridNavigator's buttons call its record operations and
 * follow stateChanged.
 */
#include "station/datagrid.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScopedValueRollback>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QToolButton>

#include "station/datagrid_p.h"
#include "station/dataset.h"
#include "station/dbconnection.h"
#include "station/dialogs.h"
#include "station/griddialogs.h"

namespace {

// Format for showing and editing date-time cells; parseDateTime accepts it first.
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

bool isNumberType(int id)
{
    switch (id) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// Whole numbers are the number types minus the two floating-point ones; fromText uses this to
// parse integers rather than decimals.
bool isWholeNumberType(int id)
{
    return isNumberType(id) && id != QMetaType::Double && id != QMetaType::Float;
}

bool isDateType(int id)
{
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

QDateTime parseDateTime(const QString &text)
{
    // Formats are tried in order and the first valid parse wins; e.g. a day without a time fails
    // the two longer dotted formats and matches the third, at midnight.
    for (const char *format : {"dd.MM.yyyy hh:mm:ss", "dd.MM.yyyy hh:mm", "dd.MM.yyyy", "yyyy-MM-dd hh:mm:ss",
                               "yyyy-MM-dd hh:mm", "yyyy-MM-dd"}) {
        const QDateTime dt = QDateTime::fromString(text, QLatin1String(format));
        if (dt.isValid())
            return dt;
    }
    return QDateTime();
}

bool flagTicked(const QVariant &v)
{
    // Only a stored value of exactly 1 counts as ticked; null, 0 and e.g. 2 show unticked.
    return !v.isNull() && v.toInt() == 1;
}

// Orders two values: empty first, numbers as numbers, dates as dates, the
// rest as text.
int compareValues(const QVariant &a, const QVariant &b)
{
    // Nulls sort first: null against a value gives -1, a value against null 1, two nulls 0.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    // E.g. an int 10 and a double 9.5 compare as numbers, giving 1.
    if (isNumberType(ta) && isNumberType(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDateType(ta) && isDateType(tb)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Mixed or other kinds fall back to text compared by locale.
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace

// ---------------------------------------------------------------- GridModel

GridModel::GridModel(Dataset &dataset, const QList<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent)
    , dataset_(&dataset)
    , columns_(columns)
{
    // Connected before the isOpen check, so a dataset opened later is picked up too.
    connect(&dataset, &Dataset::opened, this, &GridModel::attach);
    connect(&dataset, &Dataset::aboutToClose, this, &GridModel::detach);
    if (dataset.isOpen())
        attach();
}

QSqlTableModel *GridModel::source() const
{
    return source_;
}

void GridModel::attach()
{
    if (!dataset_ || !dataset_->model())
        return;
    // The whole attach runs inside one reset so views drop their old rows. The old source's
    // connections are cut before new ones are made; without that, signals would arrive twice after
    // a reopen.
    beginResetModel();
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    DatasetModel *m = dataset_->model();
    source_ = m;
    // mapColumns reads the source record, so source_ must be set first.
    mapColumns();
    // Resets, inserts and removals are passed on with the same row numbers, since rows map one to
    // one and only the columns differ.
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] {
        mapColumns();
        endResetModel();
    });
    connect(m, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows(QModelIndex(), first, last); });
    connect(m, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(m, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows(QModelIndex(), first, last); });
    connect(m, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // Only the grid columns of the changed cells change (an editor open in
    // another cell of the row keeps what is typed in it), and the lookups and
    // computed columns, which may follow any cell.
    connect(m, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &from, const QModelIndex &to) {
        // E.g. a change in source columns 2 to 3 is passed on for each grid column mapped to 2 or
        // 3 and for every Extra column.
        for (int c = 0; c < columns_.size(); ++c) {
            const int sc = sourceColumns_.value(c, -1);
            if (columns_[c].kind == GridColumn::Extra || (sc >= from.column() && sc <= to.column()))
                Q_EMIT dataChanged(index(from.row(), c), index(to.row(), c));
        }
    });
    connect(m, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        // Horizontal headers come from the column titles, so only vertical header changes are
        // passed on.
        if (o == Qt::Vertical)
            Q_EMIT headerDataChanged(o, first, last);
    });
    // A dataset released while still open (the window going away).
    connect(m, &QObject::destroyed, this, [this] {
        beginResetModel();
        source_ = nullptr;
        endResetModel();
    });
    endResetModel();
}

void GridModel::detach()
{
    // Nothing to do when already detached, e.g. after the source was destroyed.
    if (!source_)
        return;
    beginResetModel();
    disconnect(source_, nullptr, this, nullptr);
    source_ = nullptr;
    endResetModel();
}

void GridModel::mapColumns()
{
    sourceColumns_.clear();
    // With no source every field index becomes -1. Extra columns get -1 by design. A field missing
    // from the record also gets -1, then shows empty and cannot be edited.
    const QSqlRecord rec = source_ ? source_->record() : QSqlRecord();
    for (const GridColumn &c : columns_)
        sourceColumns_ << (c.kind == GridColumn::Extra ? -1 : rec.indexOf(c.field));
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    // A flat table: a valid parent has no children, and without a source there are no rows.
    return parent.isValid() || !source_ ? 0 : source_->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridModel::rawValue(int row, int c) const
{
    const GridColumn &col = columns_.at(c);
    // Extra columns (lookups and computed columns) are read from the dataset by field name; a
    // failing read shows empty instead of throwing into the view.
    if (col.kind == GridColumn::Extra) {
        if (!source_ || !dataset_)
            return QVariant();
        try {
            return dataset_->field(row, col.field);
        } catch (const std::exception &) {
            return QVariant();
        }
    }
    const int sc = sourceColumns_.value(c, -1);
    if (!source_ || sc < 0)
        return QVariant();
    // EditRole gives the stored value rather than the source's display text, so the formatting
    // here decides what is shown.
    return source_->data(source_->index(row, sc), Qt::EditRole);
}

QString GridModel::displayText(int c, const QVariant &value) const
{
    const GridColumn &col = columns_.at(c);
    // Null shows empty for every kind; a Flag column never shows text, only its check box.
    if (value.isNull() || col.kind == GridColumn::Flag)
        return QString();
    switch (col.kind) {
    case GridColumn::Secret:
        // A Secret shows one asterisk per character, e.g. "abcd" as "****".
        return QString(value.toString().size(), QLatin1Char('*'));
    case GridColumn::PickIndex: {
        bool ok = false;
        const int i = value.toInt(&ok);
        // A PickIndex value outside the list, e.g. 5 with three picks, shows as its number.
        if (ok && i >= 0 && i < col.picks.size())
            return col.picks.at(i);
        return value.toString();
    }
    default:
        break;
    }
    const int type = value.metaType().id();
    if (type == QMetaType::Double || type == QMetaType::Float) {
        const double d = value.toDouble();
        // Negative decimals means no fixed places: 'g' with 15 digits shows 0.1 as "0.1", while
        // decimals 2 shows 2.5 as "2.50".
        return col.decimals >= 0 ? QString::number(d, 'f', col.decimals) : QString::number(d, 'g', 15);
    }
    if (type == QMetaType::QDateTime)
        return value.toDateTime().toString(kDateTimeFormat);
    if (type == QMetaType::QDate)
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    return value.toString();
}

QString GridModel::editText(int c, const QVariant &value) const
{
    const GridColumn &col = columns_.at(c);
    // The editor of a Secret starts empty; a null value edits as empty text.
    if (col.kind == GridColumn::Secret || value.isNull())
        return QString();
    const int type = value.metaType().id();
    // Decimals are edited at full precision rather than at the column's display places, so opening
    // a cell does not round its value.
    if (type == QMetaType::Double || type == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 15);
    return displayText(c, value);
}

QVariant GridModel::data(const QModelIndex &index, int role) const
{
    if (!source_ || !index.isValid())
        return QVariant();
    const int c = index.column();
    const GridColumn &col = columns_.at(c);
    // PendingRole answers for the whole row: true when any source cell in it holds an unsubmitted
    // change.
    if (role == PendingRole) {
        for (int i = 0; i < source_->columnCount(); ++i)
            if (source_->isDirty(source_->index(index.row(), i)))
                return true;
        return false;
    }
    const QVariant value = rawValue(index.row(), c);
    switch (role) {
    case Qt::DisplayRole:
    case FilterRole:
        return displayText(c, value);
    case Qt::EditRole:
        if (col.kind == GridColumn::PickIndex) {
            bool ok = false;
            const int i = value.toInt(&ok);
            // The pick box wants a list index; -1 for null or out of range leaves it unselected.
            return ok && !value.isNull() && i >= 0 && i < col.picks.size() ? i : -1;
        }
        return editText(c, value);
    case Qt::CheckStateRole:
        if (col.kind == GridColumn::Flag)
            return flagTicked(value) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        // Numbers are right-aligned, except pick indexes, which show as text.
        if (col.kind != GridColumn::PickIndex && isNumberType(value.metaType().id()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::BackgroundRole:
        return col.background.isValid() ? QBrush(col.background) : QVariant();
    case SortRole:
        // A Secret sorts by its asterisks, so by length, never by the secret itself.
        if (col.kind == GridColumn::Secret)
            return displayText(c, value);
        // Other columns sort by the raw value, so compareValues sees numbers and dates as such.
        return value;
    default:
        return QVariant();
    }
}

// Needs a mapped column (sc at least 0), which setData checks before calling.
QVariant GridModel::fromText(int c, const QString &text) const
{
    const int sc = sourceColumns_.value(c, -1);
    const QMetaType type = source_->record().field(sc).metaType();
    const QString t = text.trimmed();
    if (isWholeNumberType(type.id())) {
        // An empty entry becomes a null of the field's type, so the model gets NULL rather than
        // empty text.
        if (t.isEmpty())
            return QVariant(type);
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        // Text that is no whole number goes on unchanged, e.g. "12a" for an integer field.
        return ok ? QVariant(n) : QVariant(text);
    }
    if (type.id() == QMetaType::Double || type.id() == QMetaType::Float) {
        if (t.isEmpty())
            return QVariant(type);
        bool ok = false;
        // The C locale takes only a point as decimal separator: "2.5" parses, "2,5" goes on as
        // text.
        const double d = QLocale::c().toDouble(t, &ok);
        return ok ? QVariant(d) : QVariant(text);
    }
    if (isDateType(type.id())) {
        if (t.isEmpty())
            return QVariant(type);
        const QDateTime dt = parseDateTime(t);
        return dt.isValid() ? QVariant(dt) : QVariant(text);
    }
    return text;
}

bool GridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!source_ || !index.isValid())
        return false;
    const int row = index.row();
    const int c = index.column();
    const GridColumn &col = columns_.at(c);
    const int sc = sourceColumns_.value(c, -1);
    // Unmapped and Extra columns cannot be written.
    if (sc < 0 || col.kind == GridColumn::Extra)
        return false;
    const QVariant current = rawValue(row, c);
    QVariant stored;
    if (role == Qt::CheckStateRole) {
        if (col.kind != GridColumn::Flag)
            return false;
        // Ticking stores 1 and unticking 0; a click that keeps the state returns true without
        // writing, but a null flag is always written.
        const int ticked = value.toInt() == Qt::Checked ? 1 : 0;
        if (!current.isNull() && flagTicked(current) == bool(ticked))
            return true;
        stored = ticked;
    } else if (role == Qt::EditRole) {
        if (col.kind == GridColumn::Flag)
            return false;
        if (col.kind == GridColumn::PickIndex) {
            bool ok = false;
            const int i = value.toInt(&ok);
            if (!ok || i < 0 || i >= col.picks.size())
                return false;
            // Choosing the pick already stored writes nothing, so the row does not become dirty.
            if (!current.isNull() && current.toInt() == i)
                return true;
            stored = i;
        } else {
            const QString text = value.toString();
            if (col.kind == GridColumn::Secret) {
                // A Secret is compared with the raw value, since its editor text is always empty.
                if (!current.isNull() && current.toString() == text)
                    return true;
                stored = text;
            } else {
                // Opening a cell and leaving it as it was changes nothing.
                if (text == editText(c, current))
                    return true;
                // PickText keeps the chosen or typed text as it stands; other kinds convert by the
                // field's type.
                stored = col.kind == GridColumn::PickText ? QVariant(text) : fromText(c, text);
            }
        }
    } else {
        return false;
    }
    // A refused write returns false and emits nothing; a stored one emits edited, which puts the
    // grid into edit.
    if (!source_->setData(source_->index(row, sc), stored, Qt::EditRole))
        return false;
    Q_EMIT edited(row);
    return true;
}

Qt::ItemFlags GridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags base = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    const GridColumn &col = columns_.at(index.column());
    // Unmapped and Extra cells can be selected but not edited.
    if (col.kind == GridColumn::Extra || sourceColumns_.value(index.column(), -1) < 0)
        return base;
    if (col.kind == GridColumn::Flag)
        return base | Qt::ItemIsUserCheckable;
    return base | Qt::ItemIsEditable;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columns_.size())
            return columns_.at(section).title;
        return QVariant();
    }
    // Vertical headers come from the source, so its markers for inserted or deleted rows appear.
    if (source_)
        return source_->headerData(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- GridProxy

GridProxy::GridProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Sorting by SortRole hands compareValues typed values rather than display text; dynamic
    // sorting re-sorts and re-filters as rows change.
    setSortRole(GridModel::SortRole);
    setDynamicSortFilter(true);
}

void GridProxy::setCondition(int column, DataGrid::FilterOp op, const QString &value)
{
    conditionColumn_ = column;
    op_ = op;
    value_ = value;
    // invalidateFilter runs filterAcceptsRow again for every row.
    invalidateFilter();
}

void GridProxy::clearCondition()
{
    conditionColumn_ = -1;
    invalidateFilter();
}

void GridProxy::setQuickFilter(const std::map<int, QString> &prefixes)
{
    quick_ = prefixes;
    invalidateFilter();
}

bool GridProxy::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    // With no condition and no quick filter every row passes without reading any cell.
    if (conditionColumn_ < 0 && quick_.empty())
        return true;
    const QAbstractItemModel *m = sourceModel();
    // A row with unsaved edits always stays visible, so a row being typed into does not vanish
    // when its text stops matching.
    if (m->data(m->index(sourceRow, 0), GridModel::PendingRole).toBool())
        return true;
    // Each quick-filter prefix must open its column's text, case ignored, and all of them must
    // hold.
    for (const auto &[column, prefix] : quick_) {
        const QString text = m->data(m->index(sourceRow, column), GridModel::FilterRole).toString();
        if (!text.startsWith(prefix, Qt::CaseInsensitive))
            return false;
    }
    if (conditionColumn_ < 0)
        return true;

    const QModelIndex cell = m->index(sourceRow, conditionColumn_);
    const QString text = m->data(cell, GridModel::FilterRole).toString();
    using Op = DataGrid::FilterOp;
    switch (op_) {
    case Op::Empty:
        return text.isEmpty();
    case Op::NotEmpty:
        return !text.isEmpty();
    case Op::Contains:
        return text.contains(value_, Qt::CaseInsensitive);
    case Op::BeginsWith:
        return text.startsWith(value_, Qt::CaseInsensitive);
    default:
        break;
    }
    // Numbers and dates compare by value when the condition's text reads as
    // one; everything else as text, letter case ignored.
    const QVariant v = m->data(cell, GridModel::SortRole);
    int cmp = 0;
    bool ok = false;
    const double number = QLocale::c().toDouble(value_.trimmed(), &ok);
    const QDateTime when = parseDateTime(value_.trimmed());
    // E.g. condition "10" on a number column: 9.5 gives -1, so Less holds; on a text column "9"
    // against "10" compares as text, so "9" is greater.
    if (!v.isNull() && isNumberType(v.metaType().id()) && ok)
        cmp = compareValues(v, number);
    else if (!v.isNull() && isDateType(v.metaType().id()) && when.isValid())
        cmp = compareValues(v, when);
    else
        cmp = text.compare(value_, Qt::CaseInsensitive);
    switch (op_) {
    case Op::Equal: return cmp == 0;
    case Op::NotEqual: return cmp != 0;
    case Op::Less: return cmp < 0;
    case Op::Greater: return cmp > 0;
    case Op::LessOrEqual: return cmp <= 0;
    case Op::GreaterOrEqual: return cmp >= 0;
    // An unknown operator lets the row through.
    default: return true;
    }
}

bool GridProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Order follows compareValues, so empty cells come first when ascending.
    return compareValues(left.data(GridModel::SortRole), right.data(GridModel::SortRole)) < 0;
}

// ------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(GridModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{
}

QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The editor follows the column kind: a combo box for picks, typed into only for PickText and
    // never adding to its list, and a frameless line edit otherwise.
    const GridColumn &col = model_->column(index.column());
    QWidget *editor = nullptr;
    if (col.kind == GridColumn::PickText || col.kind == GridColumn::PickIndex) {
        auto *box = new QComboBox(parent);
        box->addItems(col.picks);
        box->setEditable(col.kind == GridColumn::PickText);
        box->setInsertPolicy(QComboBox::NoInsert);
        editor = box;
    } else {
        auto *line = new QLineEdit(parent);
        line->setFrame(false);
        if (col.kind == GridColumn::Secret) {
            line->setEchoMode(QLineEdit::Password);
            line->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
        }
        editor = line;
    }
    // The delegate remembers the open editor so the grid can commit or drop it; editorOpened puts
    // the grid into edit.
    editor_ = editor;
    Q_EMIT editorOpened();
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->isEditable())
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(index.data(Qt::EditRole).toString());
        // Clearing the modified flag lets setModelData tell typed text from what was put in here.
        line->setModified(false);
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->isEditable())
            model->setData(index, box->currentText(), Qt::EditRole);
        else if (box->currentIndex() >= 0)
            model->setData(index, box->currentIndex(), Qt::EditRole);
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // An access code is replaced only by what was typed.
        if (model_->column(index.column()).kind == GridColumn::Secret && !line->isModified())
            return;
        model->setData(index, line->text(), Qt::EditRole);
    }
}

void GridDelegate::destroyEditor(QWidget *editor, const QModelIndex &index) const
{
    // Cleared only when the editor being destroyed is the remembered one.
    if (editor == editor_)
        editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

// --------------------------------------------------------------- GridHeader

GridHeader::GridHeader(GridModel *model, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , model_(model)
{
    setSectionsMovable(true);
    // Columns can be reordered by dragging; a click on a title does not sort, sorting goes through
    // sortRows.
    setSectionsClickable(false);
    setHighlightSections(false);
    // Any change of section sizes, order, count or geometry moves the filter edits along.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::placeEdits);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::placeEdits);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::placeEdits);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::placeEdits);
}

int GridHeader::filterHeight() const
{
    // The filter row is one line of text plus 8 pixels.
    return fontMetrics().height() + 8;
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    // The header grows by the filter row so the edits sit under the titles.
    if (filterRow_)
        size.rheight() += filterHeight();
    return size;
}

void GridHeader::setFilterRowVisible(bool visible)
{
    if (visible == filterRow_)
        return;
    filterRow_ = visible;
    if (visible) {
        // The parent grid decides which columns can be searched; a column that cannot gets a null
        // entry, so edits_ stays indexed by logical column.
        auto *grid = qobject_cast<DataGrid *>(parentWidget());
        for (int c = 0; c < model_->columnCount(); ++c) {
            QLineEdit *edit = nullptr;
            if (grid && grid->searchable(c)) {
                edit = new QLineEdit(viewport());
                edit->setObjectName(QStringLiteral("qf_") + model_->column(c).field);
                connect(edit, &QLineEdit::textChanged, this, &GridHeader::filterEdited);
            }
            edits_ << edit;
        }
    } else {
        // Hiding deletes the edits; showing again makes new, empty ones.
        qDeleteAll(edits_);
        edits_.clear();
    }
    updateGeometry();
    placeEdits();
}

QLineEdit *GridHeader::filterEdit(int logical) const
{
    return edits_.value(logical, nullptr);
}

std::map<int, QString> GridHeader::prefixes() const
{
    std::map<int, QString> result;
    // Only non-empty edits give a prefix, keyed by logical column.
    for (int c = 0; c < edits_.size(); ++c)
        if (edits_[c] && !edits_[c]->text().isEmpty())
            result[c] = edits_[c]->text();
    return result;
}

void GridHeader::clearEdits()
{
    for (QLineEdit *edit : std::as_const(edits_))
        if (edit)
            edit->clear();
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // Titles are painted in the upper part, leaving the bottom strip to the edits.
    QHeaderView::paintSection(painter, filterRow_ ? rect.adjusted(0, 0, 0, -filterHeight()) : rect, logicalIndex);
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeEdits();
}

void GridHeader::placeEdits()
{
    const int h = filterHeight();
    for (int c = 0; c < edits_.size(); ++c) {
        QLineEdit *edit = edits_[c];
        if (!edit)
            continue;
        if (isSectionHidden(c)) {
            edit->hide();
            continue;
        }
        // Each edit sits along the header's bottom at its section's viewport position, so it
        // follows scrolling and reordering; a hidden section hides its edit.
        edit->setGeometry(sectionViewportPosition(c), height() - h, sectionSize(c), h);
        edit->show();
    }
}

// ------------------------------------------------------- GridSelectionModel

GridSelectionModel::GridSelectionModel(QAbstractItemModel *model, DataGrid *grid)
    : QItemSelectionModel(model, grid)
    , grid_(grid)
{
}

void GridSelectionModel::setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    const QPersistentModelIndex target(index);
    // The grid decides whether the current row may change. On refusal, refused_ turns the select
    // calls that the view makes alongside into no-ops, so neither the current cell nor the
    // selection moves.
    if (!grid_->allowRowChange(target)) {
        refused_ = true;
        return;
    }
    // Reset at each call so a later allowed move selects normally.
    refused_ = false;
    QItemSelectionModel::setCurrentIndex(target, command);
}

void GridSelectionModel::select(const QModelIndex &index, QItemSelectionModel::SelectionFlags command)
{
    if (!refused_)
        QItemSelectionModel::select(index, command);
}

void GridSelectionModel::select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command)
{
    if (!refused_)
        QItemSelectionModel::select(selection, command);
}

// ----------------------------------------------------------------- DataGrid

DataGrid::DataGrid(Dataset &dataset, const QList<GridColumn> &columns, QWidget *parent)
    : QTableView(parent)
    , dataset_(&dataset)
    , columns_(columns)
{
    // Order matters. setModel creates a standard selection model, which is replaced and deleted at
    // once; the replacement routes row changes through allowRowChange.
    model_ = new GridModel(dataset, columns_, this);
    proxy_ = new GridProxy(this);
    proxy_->setSourceModel(model_);
    header_ = new GridHeader(model_, this);
    setHorizontalHeader(header_);
    setModel(proxy_);
    QItemSelectionModel *standard = selectionModel();
    setSelectionModel(new GridSelectionModel(proxy_, this));
    delete standard;
    delegate_ = new GridDelegate(model_, this);
    setItemDelegate(delegate_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    verticalHeader()->setSectionsClickable(false);
    // Columns flagged hidden are hidden from the start.
    for (int c = 0; c < columns_.size(); ++c)
        setColumnHidden(c, columns_[c].hidden);

    // Widths, order and hidden columns survive a re-read of the dataset.
    auto headerState = std::make_shared<QByteArray>();
    // Both lambdas share headerState: the state is saved before the reset and restored after it.
    connect(proxy_, &QAbstractItemModel::modelAboutToBeReset, this,
            [this, headerState] { *headerState = header_->saveState(); });
    connect(proxy_, &QAbstractItemModel::modelReset, this, [this, headerState] {
        header_->restoreState(*headerState);
        // onReset then clears the editing state, since a reset leaves no new row behind.
        onReset();
    });
    connect(proxy_, &QAbstractItemModel::rowsInserted, this, &DataGrid::notifyState);
    connect(proxy_, &QAbstractItemModel::rowsRemoved, this, &DataGrid::notifyState);
    connect(model_, &GridModel::edited, this, &DataGrid::onEdited);
    connect(delegate_, &GridDelegate::editorOpened, this, [this] {
        editing_ = true;
        notifyState();
    });
    // Connected after the replacement, so it listens to the grid's own selection model.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &DataGrid::notifyState);
    connect(header_, &GridHeader::filterEdited, this, &DataGrid::applyQuickFilter);
    onReset();
}

DataGrid::~DataGrid() = default;

QSqlTableModel *DataGrid::source() const
{
    return model_->source();
}

int DataGrid::columnOf(const QString &field) const
{
    // Field names match case-insensitively; -1 when none matches.
    for (int c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

DataGrid::State DataGrid::state() const
{
    // In order: no source gives Inactive, a new row Insert, an open editor or unsubmitted change
    // Edit, otherwise Browse.
    QSqlTableModel *m = source();
    if (!m)
        return State::Inactive;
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
    // The dataset row differs from the view row once sorting or filtering reorders the rows.
    return cur.isValid() ? proxy_->mapToSource(cur).row() : -1;
}

QString DataGrid::cellText(int viewRow, int column) const
{
    return proxy_->index(viewRow, column).data(Qt::DisplayRole).toString();
}

bool DataGrid::searchable(int column) const
{
    const GridColumn::Kind kind = columns_.value(column).kind;
    // Secret and Flag columns can be neither searched, filtered nor sorted; an out-of-range column
    // is refused by the bounds check.
    return column >= 0 && column < columns_.size() && kind != GridColumn::Secret && kind != GridColumn::Flag;
}

int DataGrid::firstVisibleColumn() const
{
    // Visual order is walked so the first column the user sees is chosen even after reordering; 0
    // when all are hidden.
    for (int visual = 0; visual < header_->count(); ++visual) {
        const int logical = header_->logicalIndex(visual);
        if (!isColumnHidden(logical))
            return logical;
    }
    return 0;
}

void DataGrid::notifyState()
{
    // The three mouse and edit-key triggers always open an editor; typing opens one only in edit
    // or insert.
    EditTriggers triggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::SelectedClicked;
    // Typing edits a row that is already in edit; otherwise it searches.
    if (state() == State::Edit || state() == State::Insert)
        triggers |= QAbstractItemView::AnyKeyPressed;
    setEditTriggers(triggers);
    // stateChanged lets the navigator refresh its buttons.
    Q_EMIT stateChanged();
}

void DataGrid::onReset()
{
    newRow_ = QPersistentModelIndex();
    newRowChanged_ = false;
    editing_ = false;
    // After a reset with rows but no current cell, the cursor goes to the first row.
    if (rowCount() > 0 && !currentIndex().isValid())
        moveTo(0, firstVisibleColumn());
    notifyState();
}

void DataGrid::onEdited(int row)
{
    // Only an edit in the new row itself marks it changed, so an untouched new row can be dropped
    // instead of posted.
    if (newRow_.isValid() && newRow_.row() == row)
        newRowChanged_ = true;
    editing_ = true;
    notifyState();
}

void DataGrid::moveTo(int viewRow, int column)
{
    // moving_ makes allowRowChange let the grid's own moves through without posting.
    moving_ = true;
    setCurrentIndex(proxy_->index(viewRow, column));
    moving_ = false;
}

void DataGrid::commitAndCloseEditor()
{
    if (QWidget *editor = delegate_->openEditor()) {
        // commitData writes what the editor holds before it closes, so a typed but unconfirmed
        // value is kept.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void DataGrid::discardEditor()
{
    // Closing without commitData drops what was typed.
    if (QWidget *editor = delegate_->openEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
}

bool DataGrid::allowRowChange(const QPersistentModelIndex &target)
{
    if (moving_)
        return true;
    const QModelIndex cur = currentIndex();
    // Staying in the same row, or moving from or to no row, needs no post.
    if (!cur.isValid() || !target.isValid() || cur.row() == target.row())
        return true;
    return leaveRow();
}

bool DataGrid::leaveRow()
{
    commitAndCloseEditor();
    // An untouched new row is dropped rather than stored.
    if (newRow_.isValid() && !newRowChanged_) {
        dropNewRow();
        return true;
    }
    QSqlTableModel *m = source();
    // Pending changes are posted; when the post fails the row is not left.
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
    const int row = newRow_.row();
    newRow_ = QPersistentModelIndex();
    newRowChanged_ = false;
    editing_ = false;
    if (m && row >= 0) {
        // The view moves the current cell off the row as it goes: no row is
        // left in the sense of posting it.
        const QScopedValueRollback<bool> guard(moving_, true);
        // revertRow on an inserted row takes it out of the model.
        m->revertRow(row);
    }
    notifyState();
}

bool DataGrid::goToRow(int viewRow, int column)
{
    if (viewRow < 0 || viewRow >= rowCount())
        return false;
    if (column < 0)
        column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    const QPersistentModelIndex target(proxy_->index(viewRow, column));
    setCurrentIndex(target);
    // The move counts only when the current index really became the target; a refused post leaves
    // it where it was.
    return currentIndex() == QModelIndex(target);
}

bool DataGrid::first()
{
    return goToRow(0);
}

bool DataGrid::prior()
{
    // From row 0 this asks for -1 and fails the range check.
    return goToRow(currentViewRow() - 1);
}

bool DataGrid::next()
{
    // With no current row currentViewRow gives -1, so this goes to row 0.
    return goToRow(currentViewRow() + 1);
}

bool DataGrid::last()
{
    return goToRow(rowCount() - 1);
}

void DataGrid::insertRow()
{
    QSqlTableModel *m = source();
    if (!m || !leaveRow())
        return;
    // The new row goes in at the current dataset row, above it, or at 0 when there is none; e.g.
    // current dataset row 4 inserts at 4.
    const int row = qMax(0, currentDatasetRow());
    const int column = currentIndex().isValid() ? currentIndex().column() : firstVisibleColumn();
    if (!m->insertRow(row)) {
        dialogs::reportFailure(dbErrorText(m->lastError()));
        return;
    }
    newRow_ = QPersistentModelIndex(model_->index(row, 0));
    newRowChanged_ = false;
    editing_ = false;
    moving_ = true;
    // Entering the new row is the grid's own move, so moving_ keeps it from counting as leaving
    // the old one.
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
    // The editor is dropped, not committed, since its row is going.
    discardEditor();
    if (newRow_.isValid() && newRow_.row() == row) {
        dropNewRow();
        return;
    }
    // The guard keeps the reverts and the removal from posting as the view moves its cursor.
    const QScopedValueRollback<bool> guard(moving_, true);
    // Any other pending edits are thrown away before the delete.
    if (m->isDirty())
        m->revertAll();
    editing_ = false;
    const int viewRow = currentViewRow();
    const int column = currentIndex().column();
    if (!m->removeRow(row)) {
        const QString text = dbErrorText(m->lastError());
        // A refused removal is reverted so the row stays in the model.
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
    // Only from browse, with a current cell.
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
    // An untouched new row is stored by postDefaultsRow with the table's defaults.
    if (newRow_.isValid() && !newRowChanged_)
        return postDefaultsRow();
    // With nothing pending this only leaves edit or insert.
    if (!m->isDirty()) {
        editing_ = false;
        newRow_ = QPersistentModelIndex();
        notifyState();
        return true;
    }
    // On failure the edits stay in the model and the grid stays in edit, so they can be corrected
    // or cancelled.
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
        // lastInsertId gives the generated key when the driver reports one.
        const QVariant id =
            dataset_->connection().exec(QStringLiteral("INSERT INTO %1 () VALUES ()").arg(table)).lastInsertId();
        // The local new row is dropped first, then the dataset is read again to show the stored
        // one.
        dropNewRow();
        dataset_->refresh();
        int target = qBound(0, viewRow, rowCount() - 1);
        int storedRow = -1;
        const QSqlRecord rec = source()->record();
        // Every auto-value field is searched for the new key across the view rows, and the last
        // match wins; with no key the cursor stays near the old row.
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
        // When the row is not found, the record passed on is the source's empty record, field
        // names only.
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
    // Any open editor is dropped unconfirmed.
    discardEditor();
    if (newRow_.isValid()) {
        dropNewRow();
        return;
    }
    if (m) {
        const QScopedValueRollback<bool> guard(moving_, true);
        // revertAll drops every pending change in the model, not only those of the current row.
        m->revertAll();
    }
    editing_ = false;
    notifyState();
}

void DataGrid::refresh()
{
    // The refresh waits until the current row is left; a failed post cancels it.
    if (!source() || !leaveRow())
        return;
    const int viewRow = currentViewRow();
    const int column = qMax(0, currentIndex().column());
    dataset_->refresh();
    // The cursor returns to the same view row, clamped to the new row count.
    if (rowCount() > 0)
        moveTo(qBound(0, viewRow, rowCount() - 1), column);
    notifyState();
}

bool DataGrid::quickSearch(const QString &text)
{
    const QModelIndex cur = currentIndex();
    // A prefix search in the current column from the top; the first match wins.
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
    // The search starts after the current row and wraps, visiting each row once with the current
    // one last; e.g. 5 rows with current 3 give 4, 0, 1, 2, 3. With no current row it starts at 0.
    for (int step = 1; step <= rows; ++step) {
        const int r = (start + step) % rows;
        const QString value = proxy_->index(r, column).data(GridModel::FilterRole).toString();
        // Any other match kind compares the whole text.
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
    // A new filter waits until the current row is left; a failed post keeps the old one.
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
    // Column -1 turns sorting off and hides the indicator; the proxy then shows the source order.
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
    if (!visible) {
        // Hiding clears the prefixes and filters again first, so rows filtered out come back
        // before the edits are deleted.
        header_->clearEdits();
        applyQuickFilter();
    }
    header_->setFilterRowVisible(visible);
    // The view lays itself out again for the taller or shorter header.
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
    // Each keystroke in a filter edit filters again, once the current row is left.
    if (!leaveRow())
        return;
    proxy_->setQuickFilter(header_->prefixes());
}

template <class Dialog>
void DataGrid::openDialog(QPointer<QDialog> &slot)
{
    // One dialog of each kind: it is made on demand and deletes itself on close, after which the
    // QPointer is null and the next call makes a new one; an open one is raised.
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
    // Ctrl shortcuts open find, columns, filter and sort, and show or hide the quick-filter row.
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
    // Escape with no editor open cancels the row's pending changes; with an editor open, the
    // view's own handling closes that first.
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
        // NoUpdate goes through GridSelectionModel, so leaving the old row may post it.
        selectionModel()->setCurrentIndex(target, QItemSelectionModel::NoUpdate);
        // The click is dropped when the move was refused or the post shifted rows so that the
        // target's row number changed.
        if (currentIndex() != QModelIndex(target) || target.row() != row) {
            swallowClick_ = true;
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
    // A press taken by a check box selects nothing by itself.
    if (currentIndex().isValid() && !selectionModel()->isSelected(currentIndex()))
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect);
}

void DataGrid::mouseMoveEvent(QMouseEvent *event)
{
    // The rest of a dropped click, moves and double clicks included, is swallowed too.
    if (swallowClick_)
        return event->accept();
    QTableView::mouseMoveEvent(event);
}

void DataGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (swallowClick_) {
        // The release ends the dropped click.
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
    // E.g. typing "a" then "b" within the interval searches "ab"; a longer pause starts again from
    // "b".
    searchText_ += search;
    searchTimer_.start();
    quickSearch(searchText_);
}

// ------------------------------------------------------------ GridNavigator

namespace {

// One navigator button: object name, glyph, tool tip and the grid call it runs.
struct NavButton {
    const char *name;
    const char *glyph;
    const char *hint;
    void (*run)(DataGrid *);
};

// Buttons appear in this order; update() finds them by these names.
const NavButton kNavButtons[] = {
    {"nbFirst", "|◀", "Первая запись", [](DataGrid *g) { g->first(); }},
    {"nbPrior", "◀", "Предыдущая запись", [](DataGrid *g) { g->prior(); }},
    {"nbNext", "▶", "Следующая запись", [](DataGrid *g) { g->next(); }},
    {"nbLast", "▶|", "Последняя запись", [](DataGrid *g) { g->last(); }},
    {"nbInsert", "+", "Вставить запись", [](DataGrid *g) { g->insertRow(); }},
    {"nbDelete", "−", "Удалить запись", [](DataGrid *g) { g->deleteRow(); }},
    {"nbEdit", "▲", "Изменить запись", [](DataGrid *g) { g->editRow(); }},
    {"nbPost", "✔", "Сохранить изменения", [](DataGrid *g) { g->post(); }},
    {"nbCancel", "✖", "Отменить изменения", [](DataGrid *g) { g->cancel(); }},
    {"nbRefresh", "⟳", "Обновить данные", [](DataGrid *g) { g->refresh(); }},
};

} // namespace

GridNavigator::GridNavigator(DataGrid *grid, QWidget *parent)
    : QWidget(parent)
    , grid_(grid)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const NavButton &b : kNavButtons) {
        auto *button = new QToolButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setText(QString::fromUtf8(b.glyph));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(40, 28);
        auto run = b.run;
        // Each click runs under guarded, so a failure becomes the failure box instead of an
        // exception in the event loop.
        connect(button, &QToolButton::clicked, this, [this, run] { dialogs::guarded([this, run] { run(grid_); }); });
        row->addWidget(button);
    }
    row->addStretch(1);
    // The buttons follow every stateChanged of the grid.
    connect(grid, &DataGrid::stateChanged, this, &GridNavigator::update);
    update();
}

QToolButton *GridNavigator::button(const char *name) const
{
    // Buttons are found by object name.
    return findChild<QToolButton *>(QLatin1String(name));
}

void GridNavigator::update()
{
    const DataGrid::State state = grid_->state();
    const bool active = state != DataGrid::State::Inactive;
    const bool editing = state == DataGrid::State::Edit || state == DataGrid::State::Insert;
    const int row = grid_->currentViewRow();
    const int rows = grid_->rowCount();
    // E.g. at row 0 of 5 First and Prior are off while Next and Last are on, and at row 4 the
    // reverse; with no current row all four are off, as is Delete.
    button("nbFirst")->setEnabled(active && row > 0);
    button("nbPrior")->setEnabled(active && row > 0);
    button("nbNext")->setEnabled(active && row >= 0 && row < rows - 1);
    button("nbLast")->setEnabled(active && row >= 0 && row < rows - 1);
    button("nbInsert")->setEnabled(active);
    button("nbDelete")->setEnabled(active && row >= 0);
    // Edit is offered only in browse; Post and Cancel only while editing or inserting.
    button("nbEdit")->setEnabled(state == DataGrid::State::Browse && row >= 0);
    button("nbPost")->setEnabled(editing);
    button("nbCancel")->setEnabled(editing);
    button("nbRefresh")->setEnabled(active);
}
