#pragma once

#include <QGroupBox>
#include <QStringList>

class QButtonGroup;
class QRadioButton;
class QVBoxLayout;

// A captioned group of radio buttons, one item chosen at most. The item
// index is -1 while none is chosen (a new group shows no choice).
// selectionChanged follows every change of the index, whether the user
// clicked an item or the program set it.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
public:
    explicit RadioGroup(QWidget *parent = nullptr);

    void setItems(const QStringList &items);
    QStringList items() const { return items_; }
    int itemCount() const { return int(items_.size()); }
    QRadioButton *button(int index) const;

    int itemIndex() const { return index_; }
    // -1 clears the choice; an index outside the items is ignored.
    void setItemIndex(int index);

Q_SIGNALS:
    void selectionChanged();

private:
    void buttonToggled(int id, bool checked);

    QStringList items_;
    QButtonGroup *group_;
    QVBoxLayout *layout_;
    int index_ = -1;
};
