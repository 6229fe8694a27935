#pragma once

#include <QSpinBox>

// A spin box that can keep its text unselected when it receives the focus
// (autoSelect off), where QSpinBox selects it all on a tab into it.
class SpinEdit : public QSpinBox
{
    Q_OBJECT
public:
    explicit SpinEdit(QWidget *parent = nullptr);

    bool autoSelect() const { return autoSelect_; }
    void setAutoSelect(bool on) { autoSelect_ = on; }

protected:
    void focusInEvent(QFocusEvent *event) override;

private:
    bool autoSelect_ = true;
};
