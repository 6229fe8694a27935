// The grids' parts: cell editors, the title row with its quick filter, the
// row-change guard and the navigator bar.
#include "widgets/datagrid.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

#include "services/dialogs.h"
#include "widgets/datagrid_p.h"

// ------------------------------------------------------------- GridDelegate

GridDelegate::GridDelegate(GridModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , model_(model)
{
}

// Pick columns get a combo box filled from col.picks, and every other kind gets a frameless line
// edit. The editor is stored in editor_ before editorOpened is emitted, so receivers already find
// it there.
QWidget *GridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const GridColumn &col = model_->column(index.column());
    QWidget *editor = nullptr;
    if (col.kind == GridColumn::PickText || col.kind == GridColumn::PickIndex) {
        auto *box = new QComboBox(parent);
        box->addItems(col.picks);
        // Only PickText lets the user type. NoInsert keeps typed text out of the list, so the
        // items stay exactly col.picks.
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
    editor_ = editor;
    Q_EMIT editorOpened();
    return editor;
}

void GridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // A typeable combo and a line edit take the value as text, and a fixed combo as an item index,
    // the same split setModelData uses when writing back.
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->isEditable())
            box->setCurrentText(index.data(Qt::EditRole).toString());
        else
            box->setCurrentIndex(index.data(Qt::EditRole).toInt());
        return;
    }
    if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(index.data(Qt::EditRole).toString());
        // Resetting the modified flag after loading makes isModified turn true only once the user
        // types, which setModelData checks for Secret columns.
        line->setModified(false);
    }
}

void GridDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    // A fixed combo with no current item (index -1) writes nothing, so the stored value stays.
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
    // editor_ is cleared only when the destroyed widget is the one it records, so closing an older
    // editor after a newer one opened keeps the newer one.
    if (editor == editor_)
        editor_ = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
}

// --------------------------------------------------------------- GridHeader

GridHeader::GridHeader(GridModel *model, QWidget *parent)
    : QHeaderView(Qt::Horizontal, parent)
    , model_(model)
{
    // Sections can be dragged into a new order, but clicking a title does nothing.
    setSectionsMovable(true);
    setSectionsClickable(false);
    setHighlightSections(false);
    // Each of these signals can move, resize or add a section, so placeEdits follows each one to
    // keep the edits under their columns.
    connect(this, &QHeaderView::sectionResized, this, &GridHeader::placeEdits);
    connect(this, &QHeaderView::sectionMoved, this, &GridHeader::placeEdits);
    connect(this, &QHeaderView::sectionCountChanged, this, &GridHeader::placeEdits);
    connect(this, &QHeaderView::geometriesChanged, this, &GridHeader::placeEdits);
}

int GridHeader::filterHeight() const
{
    // This is one text line plus 8 pixels, so a font 16 pixels high gives a 24-pixel filter row.
    return fontMetrics().height() + 8;
}

QSize GridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    if (filterRow_)
        size.rheight() += filterHeight();
    return size;
}

void GridHeader::setFilterRowVisible(bool visible)
{
    // Returning early when nothing changes keeps a second show from appending a second set of
    // edits.
    if (visible == filterRow_)
        return;
    filterRow_ = visible;
    if (visible) {
        auto *grid = qobject_cast<DataGrid *>(parentWidget());
        // edits_ gets one slot per model column, null where the column may not be searched or the
        // parent is not a DataGrid. A slot's index is therefore the logical column number.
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
        // Hiding deletes the edits and their typed text, so showing the row again starts with
        // empty edits.
        qDeleteAll(edits_);
        edits_.clear();
    }
    // updateGeometry makes the layout ask sizeHint again for the new height, and placeEdits then
    // puts the edits into the bottom strip.
    updateGeometry();
    placeEdits();
}

QLineEdit *GridHeader::filterEdit(int logical) const
{
    // QList::value gives nullptr past the end, so the result is null while the row is hidden and
    // for columns that cannot be searched.
    return edits_.value(logical, nullptr);
}

std::map<int, QString> GridHeader::prefixes() const
{
    // Only non-empty edits enter the map, keyed by logical column: edits on columns 0 and 2
    // holding "ab" and "" give {0: "ab"}.
    std::map<int, QString> result;
    for (int c = 0; c < edits_.size(); ++c)
        if (edits_[c] && !edits_[c]->text().isEmpty())
            result[c] = edits_[c]->text();
    return result;
}

void GridHeader::clearEdits()
{
    // Clearing an edit that holds text emits textChanged, so each such edit also reaches
    // filterEdited.
    for (QLineEdit *edit : std::as_const(edits_))
        if (edit)
            edit->clear();
}

void GridHeader::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The title is painted in the section minus the filter strip at its bottom, which the edit
    // covers.
    QHeaderView::paintSection(painter, filterRow_ ? rect.adjusted(0, 0, 0, -filterHeight()) : rect, logicalIndex);
}

void GridHeader::resizeEvent(QResizeEvent *event)
{
    QHeaderView::resizeEvent(event);
    placeEdits();
}

void GridHeader::placeEdits()
{
    // sectionViewportPosition follows moved sections and horizontal scrolling. With a header 50
    // pixels high and h 24, each edit sits at y 26, as wide as its section.
    const int h = filterHeight();
    for (int c = 0; c < edits_.size(); ++c) {
        QLineEdit *edit = edits_[c];
        if (!edit)
            continue;
        if (isSectionHidden(c)) {
            edit->hide();
            continue;
        }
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
    // The persistent index keeps pointing at the same item if the model's rows change while
    // allowRowChange runs.
    const QPersistentModelIndex target(index);
    // On refusal the current index stays put and refused_ is set. It stays set until the next
    // setCurrentIndex, so both select overloads drop every call in between and the old row keeps
    // its selection.
    if (!grid_->allowRowChange(target)) {
        refused_ = true;
        return;
    }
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
// ------------------------------------------------------------ GridNavigator

namespace {

struct NavButton {
    const char *name;
    const char *glyph;
    const char *hint;
    void (*run)(DataGrid *);
};

// The array's order is the order of the buttons in the bar, and update finds each button by these
// names.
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
        // NoFocus keeps a click from taking keyboard focus away from the grid.
        button->setFocusPolicy(Qt::NoFocus);
        button->setMinimumSize(40, 28);
        auto run = b.run;
        connect(button, &QToolButton::clicked, this, [this, run] { dialogs::guarded([this, run] { run(grid_); }); });
        row->addWidget(button);
    }
    row->addStretch(1);
    // The bar refreshes on every state change of the grid, and once here so the buttons start in
    // the right state.
    connect(grid, &DataGrid::stateChanged, this, &GridNavigator::update);
    update();
}

QToolButton *GridNavigator::button(const char *name) const
{
    // update calls through the result directly, so every name it asks for must be one of
    // kNavButtons.
    return findChild<QToolButton *>(QLatin1String(name));
}

void GridNavigator::update()
{
    const DataGrid::State state = grid_->state();
    const bool active = state != DataGrid::State::Inactive;
    const bool editing = state == DataGrid::State::Edit || state == DataGrid::State::Insert;
    // row is -1 when there is no current row. With 5 rows and row 4, Next and Last are off because
    // 4 < 4 is false. With row 0, First and Prior are off, and with row -1 all four are off, along
    // with Delete and Edit.
    const int row = grid_->currentViewRow();
    const int rows = grid_->rowCount();
    button("nbFirst")->setEnabled(active && row > 0);
    button("nbPrior")->setEnabled(active && row > 0);
    button("nbNext")->setEnabled(active && row >= 0 && row < rows - 1);
    button("nbLast")->setEnabled(active && row >= 0 && row < rows - 1);
    button("nbInsert")->setEnabled(active);
    button("nbDelete")->setEnabled(active && row >= 0);
    // Edit works only from Browse, Post and Cancel only while editing or inserting, and Insert and
    // Refresh whenever the grid is active.
    button("nbEdit")->setEnabled(state == DataGrid::State::Browse && row >= 0);
    button("nbPost")->setEnabled(editing);
    button("nbCancel")->setEnabled(editing);
    button("nbRefresh")->setEnabled(active);
}
