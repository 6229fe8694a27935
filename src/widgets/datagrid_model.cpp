// The grids' models: the dataset's columns as the grid shows them, and the
// filter and sort on top.
#include "widgets/datagrid.h"

#include <QBrush>
#include <QDateTime>
#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>

#include "services/dataset.h"
#include "widgets/datagrid_p.h"

namespace {

// The form a date with a time is shown in, and the first form parseDateTime tries, so a shown
// value typed back in reads as the same moment.
const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy hh:mm:ss");

// These integer, character and floating-point types are treated as numbers when sorting and
// filtering, and most of them are also aligned right.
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

bool isWholeNumberType(int id)
{
    // Only integer columns have typed text read by toLongLong, so "12.5" in such a column is not a
    // number and is passed on as the typed text.
    return isNumberType(id) && id != QMetaType::Double && id != QMetaType::Float;
}

bool isDateType(int id)
{
    return id == QMetaType::QDateTime || id == QMetaType::QDate || id == QMetaType::QTime;
}

QDateTime parseDateTime(const QString &text)
{
    // Day-first forms come first, then ISO forms, each with seconds, with minutes or as a date
    // only; the first valid parse wins, so a bare dd.MM.yyyy text fails the first two forms and
    // matches the third.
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
    // Only the value 1 ticks; null, 0, 2 or any text other than "1" shows unchecked.
    return !v.isNull() && v.toInt() == 1;
}

// Orders two values: empty first, numbers as numbers, dates as dates, the
// rest as text.
int compareValues(const QVariant &a, const QVariant &b)
{
    // Null orders before any value: a null against 5 gives 0 - 1 = -1, and two nulls give 0.
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const int ta = a.metaType().id();
    const int tb = b.metaType().id();
    // Mixed numeric types compare as doubles, so an int 3 and a double 2.5 order as 2.5 < 3.
    if (isNumberType(ta) && isNumberType(tb)) {
        const double x = a.toDouble(), y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (isDateType(ta) && isDateType(tb)) {
        const QDateTime x = a.toDateTime(), y = b.toDateTime();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Any other pairing, including a number against text, compares the two strings by the locale's
    // collation.
    return QString::localeAwareCompare(a.toString(), b.toString());
}

} // namespace
// ---------------------------------------------------------------- GridModel

GridModel::GridModel(Dataset &dataset, const QList<GridColumn> &columns, QObject *parent)
    : QAbstractTableModel(parent)
    , dataset_(&dataset)
    , columns_(columns)
{
    // Each open binds to the dataset's current table model, and each close lets go of it first.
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
    // An open with no table model leaves the grid as it was.
    if (!dataset_ || !dataset_->model())
        return;
    // One reset spans the switch of source, so views never see the old rows with columns mapped to
    // the new record.
    beginResetModel();
    // Cuts the old source's connections, so its signals stop reaching this model after a reopen.
    if (source_)
        disconnect(source_, nullptr, this, nullptr);
    DatasetModel *m = dataset_->model();
    source_ = m;
    // Must run before endResetModel, as data() and flags() read sourceColumns_.
    mapColumns();
    // The source's resets are mirrored, and columns are mapped again because the record may have
    // changed.
    connect(m, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(m, &QAbstractItemModel::modelReset, this, [this] {
        mapColumns();
        endResetModel();
    });
    // Inserts and removals pass through with the same row numbers, as rows map one to one.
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
        // With changed source columns 2..4, a grid column mapped to 3 is reported and one mapped
        // to 5 is not; Extra columns always are.
        for (int c = 0; c < columns_.size(); ++c) {
            const int sc = sourceColumns_.value(c, -1);
            if (columns_[c].kind == GridColumn::Extra || (sc >= from.column() && sc <= to.column()))
                Q_EMIT dataChanged(index(from.row(), c), index(to.row(), c));
        }
    });
    // Only row titles come from the source; column titles are the grid's own.
    connect(m, &QAbstractItemModel::headerDataChanged, this, [this](Qt::Orientation o, int first, int last) {
        if (o == Qt::Vertical)
            Q_EMIT headerDataChanged(o, first, last);
    });
    // A dataset released while still open (the window going away).
    connect(m, &QObject::destroyed, this, [this] {
        // Clears source_ inside a reset, so views drop their rows before the source is gone.
        beginResetModel();
        source_ = nullptr;
        endResetModel();
    });
    endResetModel();
}

void GridModel::detach()
{
    // Already detached, for instance after the source was destroyed: nothing to reset.
    if (!source_)
        return;
    beginResetModel();
    disconnect(source_, nullptr, this, nullptr);
    source_ = nullptr;
    endResetModel();
}

void GridModel::mapColumns()
{
    // One entry per grid column: the source column of its field, or -1 for Extra columns and for
    // fields the record lacks.
    sourceColumns_.clear();
    const QSqlRecord rec = source_ ? source_->record() : QSqlRecord();
    for (const GridColumn &c : columns_)
        sourceColumns_ << (c.kind == GridColumn::Extra ? -1 : rec.indexOf(c.field));
}

int GridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !source_ ? 0 : source_->rowCount();
}

int GridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant GridModel::rawValue(int row, int c) const
{
    const GridColumn &col = columns_.at(c);
    // Extra columns are read through the dataset by field name; an exception it throws shows as an
    // empty cell.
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
    // The stored value rather than the source's display text; formatting happens in displayText.
    return source_->data(source_->index(row, sc), Qt::EditRole);
}

QString GridModel::displayText(int c, const QVariant &value) const
{
    const GridColumn &col = columns_.at(c);
    // Nulls show empty, and flags show only their check box.
    if (value.isNull() || col.kind == GridColumn::Flag)
        return QString();
    switch (col.kind) {
    case GridColumn::Secret:
        // One star per character: a four-character code shows "****".
        return QString(value.toString().size(), QLatin1Char('*'));
    case GridColumn::PickIndex: {
        bool ok = false;
        const int i = value.toInt(&ok);
        // An index outside the list, such as 5 with three names, shows the number itself.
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
        // With decimals set to 2, the value 2.5 shows as "2.50"; otherwise up to 15 significant
        // digits are used, so 0.1 shows as "0.1".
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
    // An access-code editor starts empty, so typing replaces the code instead of editing it.
    if (col.kind == GridColumn::Secret || value.isNull())
        return QString();
    const int type = value.metaType().id();
    // Column decimals do not round the starting text, so 2.5 with decimals 2 starts as "2.5".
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
    // Ignores the column and is true when any source cell of the row is dirty; the proxy uses this
    // to keep the row in view.
    if (role == PendingRole) {
        for (int i = 0; i < source_->columnCount(); ++i)
            if (source_->isDirty(source_->index(index.row(), i)))
                return true;
        return false;
    }
    const QVariant value = rawValue(index.row(), c);
    switch (role) {
    case Qt::DisplayRole:
    // Filtering looks into the shown text, so a pick index filters by its name and a date by its
    // dd.MM.yyyy form.
    case FilterRole:
        return displayText(c, value);
    case Qt::EditRole:
        // The list position, or -1 when the value is null or out of range, so no entry is
        // preselected.
        if (col.kind == GridColumn::PickIndex) {
            bool ok = false;
            const int i = value.toInt(&ok);
            return ok && !value.isNull() && i >= 0 && i < col.picks.size() ? i : -1;
        }
        return editText(c, value);
    case Qt::CheckStateRole:
        if (col.kind == GridColumn::Flag)
            return flagTicked(value) ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::TextAlignmentRole:
        if (col.kind != GridColumn::PickIndex && isNumberType(value.metaType().id()))
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant();
    case Qt::BackgroundRole:
        return col.background.isValid() ? QBrush(col.background) : QVariant();
    case SortRole:
        // Access codes sort by their stars, that is by length only.
        if (col.kind == GridColumn::Secret)
            return displayText(c, value);
        return value;
    default:
        return QVariant();
    }
}

QVariant GridModel::fromText(int c, const QString &text) const
{
    const int sc = sourceColumns_.value(c, -1);
    // setData has already returned for unmapped columns, so sc is a real field here.
    const QMetaType type = source_->record().field(sc).metaType();
    const QString t = text.trimmed();
    // Blank text becomes a null of the field's type; text that does not parse is passed on
    // unchanged for the table model to accept or refuse.
    if (isWholeNumberType(type.id())) {
        if (t.isEmpty())
            return QVariant(type);
        bool ok = false;
        const qlonglong n = t.toLongLong(&ok);
        return ok ? QVariant(n) : QVariant(text);
    }
    if (type.id() == QMetaType::Double || type.id() == QMetaType::Float) {
        if (t.isEmpty())
            return QVariant(type);
        bool ok = false;
        // Always the C locale, so "2.5" parses and "2,5" does not.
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
    // Unmapped and Extra columns are read-only, matching flags().
    if (sc < 0 || col.kind == GridColumn::Extra)
        return false;
    const QVariant current = rawValue(row, c);
    QVariant stored;
    if (role == Qt::CheckStateRole) {
        if (col.kind != GridColumn::Flag)
            return false;
        const int ticked = value.toInt() == Qt::Checked ? 1 : 0;
        // Clicking a flag to the value it already holds writes nothing, but a null flag is always
        // written, so an uncheck on null stores 0.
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
            // Choosing the entry already stored writes nothing, and edited is not emitted.
            if (!current.isNull() && current.toInt() == i)
                return true;
            stored = i;
        } else {
            const QString text = value.toString();
            if (col.kind == GridColumn::Secret) {
                // Compared with the stored code, because the editor started empty; typing the same
                // code again writes nothing.
                if (!current.isNull() && current.toString() == text)
                    return true;
                stored = text;
            } else {
                // Opening a cell and leaving it as it was changes nothing.
                if (text == editText(c, current))
                    return true;
                // Pick texts are stored exactly as chosen, without type conversion.
                stored = col.kind == GridColumn::PickText ? QVariant(text) : fromText(c, text);
            }
        }
    } else {
        return false;
    }
    // edited is emitted only after the table model accepts the value.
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
    if (col.kind == GridColumn::Extra || sourceColumns_.value(index.column(), -1) < 0)
        return base;
    if (col.kind == GridColumn::Flag)
        return base | Qt::ItemIsUserCheckable;
    return base | Qt::ItemIsEditable;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Column titles come from the grid columns, and other roles on column headers give nothing.
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole && section >= 0 && section < columns_.size())
            return columns_.at(section).title;
        return QVariant();
    }
    if (source_)
        return source_->headerData(section, orientation, role);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ---------------------------------------------------------------- GridProxy

GridProxy::GridProxy(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // Sorting reads the raw values through lessThan, so numbers and dates order by value rather
    // than by their shown text.
    setSortRole(GridModel::SortRole);
    // Rows are filtered and sorted again whenever the data changes.
    setDynamicSortFilter(true);
}

void GridProxy::setCondition(int column, DataGrid::FilterOp op, const QString &value)
{
    // A negative column turns the condition off, which is what clearCondition does.
    conditionColumn_ = column;
    op_ = op;
    value_ = value;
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
    // With neither a condition nor a quick filter, every row passes without any data being read.
    if (conditionColumn_ < 0 && quick_.empty())
        return true;
    const QAbstractItemModel *m = sourceModel();
    // A row with unsaved changes stays in view whatever the filters say, so the row being edited
    // cannot vanish.
    if (m->data(m->index(sourceRow, 0), GridModel::PendingRole).toBool())
        return true;
    // Every prefix must begin its column's shown text, letter case ignored: "ab" keeps "Abbey" and
    // drops "Cab".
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
    // The condition's text is read both as a C-locale number and as a date in the forms that cells
    // accept.
    const double number = QLocale::c().toDouble(value_.trimmed(), &ok);
    const QDateTime when = parseDateTime(value_.trimmed());
    // A number cell holding 10 against the condition "9" compares by value, so 10 > 9, whereas as
    // text "10" would come before "9".
    if (!v.isNull() && isNumberType(v.metaType().id()) && ok)
        cmp = compareValues(v, number);
    else if (!v.isNull() && isDateType(v.metaType().id()) && when.isValid())
        cmp = compareValues(v, when);
    else
        cmp = text.compare(value_, Qt::CaseInsensitive);
    // The four text operators returned above, so only the six comparisons reach this switch; cmp
    // is negative when the cell comes before the condition's value.
    switch (op_) {
    case Op::Equal: return cmp == 0;
    case Op::NotEqual: return cmp != 0;
    case Op::Less: return cmp < 0;
    case Op::Greater: return cmp > 0;
    case Op::LessOrEqual: return cmp <= 0;
    case Op::GreaterOrEqual: return cmp >= 0;
    default: return true;
    }
}

bool GridProxy::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // Uses the same order as the filter's comparisons: empty first, then numbers, dates and text.
    return compareValues(left.data(GridModel::SortRole), right.data(GridModel::SortRole)) < 0;
}
