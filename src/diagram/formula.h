#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <vector>

// The formula component's refusal of a formula: a syntax error, an unknown
// name, an empty text. Carries the component's message.
class FormulaError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class FormulaParser;

// The formula component (Formul): computes one formula text with the
// variables handed to it in the call.
//
// A formula is an expression over decimal numbers and variable names with
// "+", "-", "*", "/", "^", unary signs and parentheses. A number begins
// with a digit and uses the point as its decimal separator whatever the
// locale ("5", "0.5", "5.", "1e-3"; ".5" is no number). A name begins with
// "_" or a Latin letter and goes on with those or digits; names ignore
// letter case. A name that is not among the variables is an error; there
// are no built-in constants or functions, so nothing shadows a variable.
// Every variable is handed to every formula, used or not. The empty text is
// an error.
//
// Compiled formulas are kept, keyed by their text, as long as the list of
// variable names stays the same; the values are handed over afresh at every
// computation, so a kept formula gives what compiling it anew would give.
class FormulaComponent
{
public:
    FormulaComponent();
    ~FormulaComponent();

    // Computes `text` with the first `count` entries of `names` and
    // `values`. Where two names differ only in letter case the first counts;
    // an entry whose name cannot be written in a formula is left out. The
    // result may be an infinity or NaN (a division by zero, say). Throws
    // FormulaError.
    double compute(const QString &text, int count, const QStringList &names, const QVector<double> &values);

    // Compiled formulas kept at the moment.
    int cachedCount() const { return int(cache_.size()); }

private:
    void rebind(int count, const QStringList &names);
    FormulaParser &compiled(const QString &text);

    QStringList boundNames_;
    int boundCount_ = -1;
    std::vector<double> storage_;                 // the values the parsers read
    std::vector<std::string> boundVariables_;     // lower-case name per entry, empty when left out
    std::unordered_map<std::string, std::unique_ptr<FormulaParser>> cache_;
};
