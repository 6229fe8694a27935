/*
 * Drops the select-all that QSpinBox applies on focus-in when autoSelect_ is off.
 */
#include "widgets/spinedit.h"

#include <QLineEdit>

SpinEdit::SpinEdit(QWidget *parent)
    : QSpinBox(parent)
{
}

void SpinEdit::focusInEvent(QFocusEvent *event)
{
    QSpinBox::focusInEvent(event);
    if (!autoSelect_)
        lineEdit()->deselect();
}
