#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

#include "diagram/formula.h"

class Dataset;

// The formula variables and the row-formula computation that the value
// display, the alarm evaluation and the grid's "Результат" column share.
//
// Entry 0 belongs to the row's own reading: it is named "x" and holds the
// row's value at each computation. Entries 1 on are the rows of `peremens`
// (name from `perem`, number from `value`) in the order the dataset walks
// them.
class RowFormulas
{
public:
    QStringList formulaVarNames;
    QVector<double> formulaVarValues;
    int formulaVarCount = 0;   // 0 until the first load

    // Loads the variables from the dataset of `peremens`: the count is its
    // row count (before the re-read) plus one, then the rows are re-read and
    // walked, never past that count. Traps nothing: a failure leaves the
    // entries loaded before it. A closed dataset cannot be re-read.
    void load(Dataset &peremens);

    // The row's result: its formula computed with x = `value` and all the
    // variables. No result before the first load, and none for a result
    // that is not a finite number. Throws FormulaError when the component
    // refuses the formula (the empty text included).
    std::optional<double> computeRowFormula(double value, const QString &formula);

    FormulaComponent &component() { return Formul; }

private:
    FormulaComponent Formul;
};
