// The formula component, the formula variables and the row-formula
// computation.
#include <gtest/gtest.h>

#include <cmath>

#include "diagram_rig.h"

namespace {

// Names and values pair by index; "s0" at the end differs from "S0" only in case, and "sin" and
// "_pi" are plain variables here.
const QStringList kNames = {"x", "S0", "S1", "T0", "T1", "sin", "_pi", "s0"};
const QVector<double> kValues = {12, 4, 20, 0, 150, 7, 9, 1000};

// Hands over all eight pairs, so every name in kNames is known to the formula.
double compute(FormulaComponent &f, const QString &text)
{
    return f.compute(text, int(kNames.size()), kNames, kValues);
}

} // namespace

TEST(FormulaComponent, NumbersNamesAndOperators)
{
    FormulaComponent f;
    struct Case {
        const char *text;
        double result;
    };
    // Worked cases: ((12-4)*(150-0)/(20-4)) is 8*150/16 = 75; 2^3^2 is 512, so ^ groups from the
    // right (2^9, not 8^2 = 64); "s0" gives 4, not 1000, because lookup ignores case and the
    // earlier S0 wins; "5." is taken while ".5" is refused below.
    for (const Case &c : {Case{"X", 12}, Case{"x", 12}, Case{"-X+1", -11}, Case{"((X-S0)*(T1-T0)/(S1-S0))", 75},
                          Case{"s0", 4},   // the first of two names that differ in case
                          Case{"2^3^2", 512}, Case{"0.5", 0.5}, Case{"5.", 5}, Case{"1e-3*X", 0.012},
                          Case{"sin", 7}, Case{"_pi", 9}, Case{" ( x ) ", 12}, Case{"2*-3", -6}}) {
        EXPECT_DOUBLE_EQ(compute(f, QString::fromUtf8(c.text)), c.result) << c.text;
    }
    // Division by zero is not refused: 1/0 gives infinity and 0/0 gives NaN.
    EXPECT_TRUE(std::isinf(compute(f, "1/(S1-S1)")));
    EXPECT_TRUE(std::isnan(compute(f, "(S1-S1)/(S1-S1)")));
}

TEST(FormulaComponent, RefusedTexts)
{
    FormulaComponent f;
    // Refused: empty or blank text, unknown names (Y, Yz, _e), a leading point, a comma, calls, =
    // and <, two operands with no operator between them, 2x, an unclosed bracket, 1e400, which
    // overflows a double, and a T1 whose first letter is not the Latin T.
    for (const char *text : {"", "   ", "Y", "x+Yz", ".5", "1,5", "sin(1)", "_e", "1e400", "x=5", "x<5", "X X", "2x",
                             "(1+2", "Т1"}) {
        EXPECT_THROW(compute(f, QString::fromUtf8(text)), FormulaError) << text;
    }
    // The message names the unknown name as the formula spells it.
    try {
        compute(f, "X+Yz");
        ADD_FAILURE();
    } catch (const FormulaError &e) {
        EXPECT_NE(std::string(e.what()).find("Yz"), std::string::npos) << e.what();
    }
}

TEST(FormulaComponent, KeptFormulaFollowsValuesAndNames)
{
    FormulaComponent f;
    QStringList names = {"x", "K"};
    QVector<double> values = {1, 10};
    EXPECT_EQ(f.compute("x*K", 2, names, values), 10);
    values[1] = 20;
    EXPECT_EQ(f.compute("x*K", 2, names, values), 20);
    // Both calls share one kept entry for "x*K", yet the second read K afresh as 20.
    EXPECT_EQ(f.cachedCount(), 1);
    names[1] = "M";   // K is gone
    EXPECT_THROW(f.compute("x*K", 2, names, values), FormulaError);
    // With K renamed to M the kept formula now fails, while "x*m" finds M regardless of case: 1*20
    // = 20.
    EXPECT_EQ(f.compute("x*m", 2, names, values), 20);
    // Fewer variables handed over: the last is unknown.
    EXPECT_THROW(f.compute("x*m", 1, names, values), FormulaError);
}

TEST(RowFormulas, VariablesFromPeremens)
{
    DiagramRig rig;
    // Before the first load there is no result at all.
    EXPECT_FALSE(rig.formulas.computeRowFormula(3, "X").has_value());
    rig.sql("INSERT INTO peremens (perem, value, id) VALUES ('S0', 4, 1), ('S1', 20, 2), (NULL, 5, 3), ('T1', NULL, 4)");
    rig.conn.connectDb();
    rig.loadVariables();
    // Slot 0 is X, then one slot per peremens row in id order: a NULL name becomes an empty name
    // and a NULL value becomes 0.
    EXPECT_EQ(rig.formulas.formulaVarCount, 5);
    EXPECT_EQ(rig.formulas.formulaVarNames, QStringList({"", "S0", "S1", "", "T1"}));
    EXPECT_EQ(rig.formulas.formulaVarValues, QVector<double>({0, 4, 20, 5, 0}));

    EXPECT_EQ(rig.formulas.computeRowFormula(12, "(X-S0)/(S1-S0)"), 0.5);
    // computeRowFormula names slot 0 "x", where the load left it empty; with X = 12 it computed
    // (12-4)/(20-4) = 0.5.
    EXPECT_EQ(rig.formulas.formulaVarNames.value(0), "x");
    EXPECT_EQ(rig.formulas.computeRowFormula(12, "T1"), 0.0);
    EXPECT_EQ(rig.formulas.computeRowFormula(1e300, "X"), 1e300);
    EXPECT_THROW(rig.formulas.computeRowFormula(12, ""), FormulaError);

    // Not a finite number is no result: S1 - S0 is 0 now.
    rig.sql("UPDATE peremens SET value = 4 WHERE perem = 'S1'");
    rig.formulas.load(rig.peremens);
    // With S1 = S0 = 4, X = 12 gives 8/0, which is infinite, and X = 4 gives 0/0, which is NaN;
    // neither counts as a result.
    EXPECT_FALSE(rig.formulas.computeRowFormula(12, "(X-S0)/(S1-S0)").has_value());
    EXPECT_FALSE(rig.formulas.computeRowFormula(4, "(X-S0)/(S1-S0)").has_value());

    // A row added since the dataset was read is left for the next load.
    rig.sql("INSERT INTO peremens (perem, value) VALUES ('P1', 16)");
    rig.formulas.load(rig.peremens);
    // The first load after the insert still yields five slots; only the second sees P1 = 16.
    EXPECT_EQ(rig.formulas.formulaVarCount, 5);
    EXPECT_THROW(rig.formulas.computeRowFormula(1, "P1"), FormulaError);
    rig.formulas.load(rig.peremens);
    EXPECT_EQ(rig.formulas.computeRowFormula(1, "P1"), 16.0);
}

TEST(RowFormulas, EmptyPeremensLeavesOnlyX)
{
    DiagramRig rig;
    rig.conn.connectDb();
    rig.loadVariables();
    // Only the X slot exists, and both spellings of X reach it.
    EXPECT_EQ(rig.formulas.formulaVarCount, 1);
    EXPECT_EQ(rig.formulas.computeRowFormula(2.5, "X"), 2.5);
    EXPECT_EQ(rig.formulas.computeRowFormula(2.5, "x"), 2.5);
    EXPECT_THROW(rig.formulas.computeRowFormula(2.5, "S0"), FormulaError);
}

TEST(RowFormulas, ClosedDatasetCannotBeReread)
{
    DiagramRig rig;
    rig.sql("INSERT INTO peremens (perem, value) VALUES ('S0', 4)");
    // Without connectDb the load throws DbError, does not open the connection itself and keeps the
    // one-slot default.
    EXPECT_THROW(rig.formulas.load(rig.peremens), DbError);
    EXPECT_EQ(rig.formulas.formulaVarCount, 1);
    EXPECT_FALSE(rig.conn.connected());
}
