/*
 * Fills the variable table from `peremens` and computes a row's formula with entry 0 set to x.
 */
#include "diagram/rowformulas.h"

#include <cmath>

#include "services/columns.h"
#include "services/dataset.h"
#include "services/dbconnection.h"

void RowFormulas::load(Dataset &peremens)
{
    formulaVarNames.clear();
    formulaVarValues.clear();
    // The count is sized before the re-read. With 3 rows then and 5 after, entries 1 to 3 are
    // filled. With 2 after, entry 3 keeps an empty name, which the component leaves out.
    const int count = peremens.rowCount() + 1;
    formulaVarCount = count;
    formulaVarNames.resize(count);
    formulaVarValues.resize(count);

    if (!peremens.isOpen())
        throw DbError(QStringLiteral("Dataset %1 is closed").arg(peremens.objectName()).toStdString());
    peremens.refresh();
    for (int k = 1; k < count && k - 1 < peremens.rowCount(); ++k) {
        formulaVarNames[k] = readText(peremens.field(k - 1, QStringLiteral("perem")));
        formulaVarValues[k] = readDouble(peremens.field(k - 1, QStringLiteral("value")));
    }
}

std::optional<double> RowFormulas::computeRowFormula(double value, const QString &formula)
{
    if (formulaVarCount <= 0 || formulaVarNames.isEmpty() || formulaVarValues.isEmpty())
        return std::nullopt;
    if (formulaVarNames.at(0) != QLatin1String("x"))
        formulaVarNames[0] = QStringLiteral("x");
    formulaVarValues[0] = value;
    const double result = Formul.compute(formula, formulaVarCount, formulaVarNames, formulaVarValues);
    // Infinity and NaN, from 1/0 say, give no result.
    if (!std::isfinite(result))
        return std::nullopt;
    return result;
}
