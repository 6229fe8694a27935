#include "widgets/radiogroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent)
    , group_(new QButtonGroup(this))
    , layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(6, 2, 6, 2);
    layout_->setSpacing(0);
    // The group's size is its own: the items never hold it at a minimum.
    layout_->setSizeConstraint(QLayout::SetNoConstraint);
    group_->setExclusive(true);
    connect(group_, &QButtonGroup::idToggled, this, &RadioGroup::buttonToggled);
}

void RadioGroup::setItems(const QStringList &items)
{
    setItemIndex(-1);
    for (QAbstractButton *b : group_->buttons()) {
        group_->removeButton(b);
        delete b;
    }
    items_ = items;
    for (int i = 0; i < items_.size(); ++i) {
        auto *b = new QRadioButton(items_.at(i), this);
        group_->addButton(b, i);
        layout_->addWidget(b);
    }
}

QRadioButton *RadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton *>(group_->button(index));
}

void RadioGroup::setItemIndex(int index)
{
    if (index == index_ || index < -1 || index >= itemCount())
        return;
    if (index >= 0) {
        button(index)->setChecked(true);   // buttonToggled takes it from here
        return;
    }
    // An exclusive group never lets its last checked button go by itself.
    group_->setExclusive(false);
    if (QAbstractButton *checked = group_->checkedButton())
        checked->setChecked(false);
    group_->setExclusive(true);
    index_ = -1;
    Q_EMIT selectionChanged();
}

void RadioGroup::buttonToggled(int id, bool checked)
{
    if (!checked || id == index_)
        return;
    index_ = id;
    Q_EMIT selectionChanged();
}
