#pragma once

#include <QString>

class ComponentOwner;
class DbConnection;
class RowFormulas;

// The value display (BitBtn5Click): every shown row's result onto its
// display object, in `slot` order, with one fixed query of its own.
//
// A value label shows `name`, "=" and the result with one decimal (point as
// separator) in `color0`; a lamp takes `color0` for a result of exactly 0
// and `color1` otherwise; a bar takes `color1` as background, `color0` as
// foreground and the result, rounded a half to the even, as its level. Only
// objects that are not hidden change; their tool tip becomes the row's name,
// or its reading time. Rows without an object are passed over before their
// formula is computed; a row without a result leaves its object as it was.
class ValueDisplay
{
public:
    ValueDisplay(DbConnection &db, ComponentOwner &owner, RowFormulas &formulas);

    // One pass. Does nothing while the connection is closed. Traps nothing:
    // a failure (the query, the formula component's refusal) ends the pass
    // at its row and leaves this call; the rows after it keep their look.
    void BitBtn5Click(bool hintsShowName);

    // The label text of a result: one digit after the point, at least one
    // before it, halves away from zero; never "-0.0".
    static QString formatResult(double result);

private:
    DbConnection &db_;
    ComponentOwner &owner_;
    RowFormulas &formulas_;
};
