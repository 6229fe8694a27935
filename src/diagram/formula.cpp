/*
 * Compiles and evaluates formula texts with muParser, cut down to + - * / ^, unary signs,
 * parentheses and a locale-free number reader. compute clamps the count, calls rebind when the
 * names have changed, copies the values into storage_, then takes a parser from compiled. compiled
 * builds one parser per text and keeps it. Each kept parser holds pointers into storage_, so
 * rebind empties the cache before it reassigns that vector. muParser's errors leave as
 * FormulaError.
 */
#include "diagram/formula.h"

#include <muParserBase.h>

#include <charconv>
#include <cmath>

namespace {

// When the cache is full it is emptied whole, not trimmed by one entry.
constexpr std::size_t kMaxCachedFormulas = 1024;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isNameStart(char c)
{
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A name that a formula can spell: "_" or a Latin letter, then those or
// digits.
bool isFormulaName(const std::string &name)
{
    // "_1" and "a2" pass, "2a" and "" do not; the caller lowers the case first.
    if (name.empty() || !isNameStart(name.front()))
        return false;
    for (char c : name) {
        if (!isNameStart(c) && !isDigit(c))
            return false;
    }
    return true;
}

std::string asciiLower(std::string text)
{
    for (char &c : text) {
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    return text;
}

// The number at the start of `text`: digits, an optional point with digits,
// an optional exponent. Read without regard to the locale.
int readNumber(const mu::char_type *text, int *pos, mu::value_type *value)
{
    const char *begin = text;
    // Returning 0 tells muParser that no number starts here.
    if (!isDigit(*begin))
        return 0;
    const char *end = begin;
    while (isDigit(*end))
        ++end;
    // "5." is taken whole: a point needs no digits after it.
    if (*end == '.') {
        ++end;
        while (isDigit(*end))
            ++end;
    }
    bool negativeExponent = false;
    // An exponent counts only when digits follow it: in "2e" or "2e+" just "2" is read and the
    // rest is left unread.
    if (*end == 'e' || *end == 'E') {
        const char *exp = end + 1;
        if (*exp == '+' || *exp == '-') {
            negativeExponent = *exp == '-';
            ++exp;
        }
        if (isDigit(*exp)) {
            while (isDigit(*exp))
                ++exp;
            end = exp;
        } else {
            negativeExponent = false;
        }
    }
    double d = 0;
    const auto result = std::from_chars(begin, end, d);
    // "1e999" is no number, while "1e-999" reads as 0.
    if (result.ec == std::errc::result_out_of_range) {
        if (!negativeExponent)
            return 0;   // too large for a double: no number
        d = 0.0;        // too small: zero
    } else if (result.ec != std::errc() || result.ptr != end) {
        return 0;
    }
    *pos += int(end - begin);
    *value = d;
    return 1;
}

// The operators are plain functions because InitOprt switches the built-in ones off; division
// follows IEEE rules, so 1/0 is infinity.
mu::value_type add(mu::value_type a, mu::value_type b) { return a + b; }
mu::value_type subtract(mu::value_type a, mu::value_type b) { return a - b; }
mu::value_type multiply(mu::value_type a, mu::value_type b) { return a * b; }
mu::value_type divide(mu::value_type a, mu::value_type b) { return a / b; }
mu::value_type power(mu::value_type a, mu::value_type b) { return std::pow(a, b); }
mu::value_type negate(mu::value_type a) { return -a; }
mu::value_type identity(mu::value_type a) { return a; }

} // namespace

// muParser's engine with the station's rules: no functions, no constants,
// no comparison, logic or assignment operators, our own number reader.
class FormulaParser : public mu::ParserBase
{
public:
    FormulaParser()
    {
        // The Init calls are made here because the base constructor cannot reach these overrides.
        AddValIdent(readNumber);
        InitCharSets();
        InitFun();
        InitConst();
        InitOprt();
    }

protected:
    void InitCharSets() override
    {
        DefineNameChars("0123456789_abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        DefineOprtChars("+-*/^");
        DefineInfixOprtChars("+-");
    }
    void InitFun() override {}
    void InitConst() override {}
    void InitOprt() override
    {
        EnableBuiltInOprt(false);
        DefineInfixOprt("-", negate);
        DefineInfixOprt("+", identity);
        DefineOprt("+", add, mu::prADD_SUB);
        DefineOprt("-", subtract, mu::prADD_SUB);
        DefineOprt("*", multiply, mu::prMUL_DIV);
        DefineOprt("/", divide, mu::prMUL_DIV);
        // Right-associative: 2^3^2 is 2^9 = 512.
        DefineOprt("^", power, mu::prPOW, mu::oaRIGHT);
    }
};

FormulaComponent::FormulaComponent() = default;
FormulaComponent::~FormulaComponent() = default;

void FormulaComponent::rebind(int count, const QStringList &names)
{
    // Kept parsers point into storage_ and were bound to the old names, so they must go before
    // storage_ is reassigned.
    cache_.clear();
    boundNames_ = names;
    boundCount_ = count;
    storage_.assign(std::size_t(count), 0.0);
    boundVariables_.assign(std::size_t(count), std::string());
    std::vector<std::string> seen;
    for (int i = 0; i < count; ++i) {
        // Names are lowered first, so "T" and "t" clash: for the names ("T", "t"), entry 0 binds
        // "t" and entry 1 is left out.
        const std::string name = asciiLower(names.value(i).toStdString());
        if (!isFormulaName(name))
            continue;
        bool taken = false;
        for (const std::string &s : seen)
            taken = taken || s == name;
        if (taken)
            continue;   // the first of equal names counts
        seen.push_back(name);
        boundVariables_[std::size_t(i)] = name;
    }
}

FormulaParser &FormulaComponent::compiled(const QString &text)
{
    // The key is the text as given, so "X+1" and "x+1" are compiled and kept apart.
    const std::string original = text.toStdString();
    const auto found = cache_.find(original);
    if (found != cache_.end())
        return *found->second;

    auto parser = std::make_unique<FormulaParser>();
    const std::string lowered = asciiLower(original);
    try {
        for (std::size_t i = 0; i < boundVariables_.size(); ++i) {
            if (!boundVariables_[i].empty())
                parser->DefineVar(boundVariables_[i], &storage_[i]);
        }
        parser->SetExpr(lowered);
        parser->Eval();   // compiles
        // This FormulaError is no mu::ParserError, so it passes the catch below unchanged.
        if (parser->GetNumResults() != 1)
            throw FormulaError("Unexpected \",\" in the formula \"" + original + "\"");
    } catch (const mu::ParserError &e) {
        // The message names the token as the formula spells it.
        std::string message = e.GetMsg();
        const std::string token = e.GetToken();
        // Lowering keeps the length, so a position in the lowered text fits the original. For
        // "Abc*2", the token "abc" at 0 comes back as "Abc".
        const std::size_t pos = std::size_t(e.GetPos());
        if (!token.empty() && pos < original.size()) {
            const std::size_t at = message.find(token);
            if (at != std::string::npos)
                message.replace(at, token.size(), original.substr(pos, token.size()));
        }
        throw FormulaError(message);
    }
    if (cache_.size() >= kMaxCachedFormulas)
        cache_.clear();
    // Moving the unique_ptr leaves the parser where it is, so this reference stays valid. A parser
    // that failed above is never kept.
    FormulaParser &kept = *parser;
    cache_.emplace(original, std::move(parser));
    return kept;
}

double FormulaComponent::compute(const QString &text, int count, const QStringList &names,
                                 const QVector<double> &values)
{
    // A count of 5 with 3 names and 4 values gives 3; a negative count gives 0.
    count = qMax(0, qMin(count, int(qMin(names.size(), values.size()))));
    // boundCount_ starts at -1, so the first call always binds.
    bool sameNames = count == boundCount_;
    for (int i = 0; sameNames && i < count; ++i)
        sameNames = names.at(i) == boundNames_.at(i);
    if (!sameNames)
        rebind(count, names.mid(0, count));
    for (int i = 0; i < count; ++i)
        storage_[std::size_t(i)] = values[i];
    FormulaParser &parser = compiled(text);
    try {
        return parser.Eval();
    } catch (const mu::ParserError &e) {
        throw FormulaError(e.GetMsg());
    }
}
