#pragma once

class ComponentOwner;
class DbConnection;
class QObject;

// The set-point controls on the diagram: the set-point editors with their
// captions and the pump selectors, shown with their stored `ref` for the
// operator and hidden again, and every change of one stored at once in the
// `ref` of its row. Objects are found by name at every use and told apart
// by their control class, never by the row's `type`.
//
// Each operation does nothing while the connection is closed and drops
// every failure silently; a pass ends at the row where it failed.
class SetPointControls
{
public:
    SetPointControls(DbConnection &db, ComponentOwner &owner);

    // The show pass (showRefOnMnemo, Button24Click): the shown rows of the
    // set-point kinds in `slot` order. An editor is shown and set to `ref`
    // (as its range admits it), then its caption shown; a selector is shown
    // and chooses item `ref` when it has one, else keeps its choice. A value
    // or choice that changes is stored back by the change handlers.
    void showRefOnMnemo();
    // The hide pass (hideRefOnMnemo): every shown row's editor, its caption
    // and selector hidden; values and choices stay.
    void hideRefOnMnemo();

    // The change handlers (MySpinEditChange, MyRadioGroupSelectionChanged):
    // the editor's value or the selector's item index into `ref` of the row
    // whose `autoinc` is the control's name without its first letter, when
    // exactly one row has it. Nothing else of the row changes.
    void MySpinEditChange(QObject *sender);
    void MyRadioGroupSelectionChanged(QObject *sender);

private:
    void storeRef(const QObject *sender, int ref);

    DbConnection &db_;
    ComponentOwner &owner_;
};
