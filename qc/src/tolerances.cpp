// Tolerance expressions: bounds on columns, and the judgement of a value against one.
#include <cmath>

#include "qc_internal.h"
#include "spektrel_readers_text.hpp"
#include "standards_library.h"  // ShortestText

namespace spektrel::qc {
namespace {

using readers::ParseDecimal;
using readers::Quoted;
using readers::Trim;

// The terms of a tolerance text: split at ';', ',' and blanks outside parentheses.
std::vector<std::string> Terms(std::string_view text) {
    std::vector<std::string> terms;
    std::string term;
    int depth = 0;
    for (char c : text) {
        if (c == '(') ++depth;
        if (c == ')') --depth;
        const bool separator = depth <= 0 && (c == ';' || c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r');
        if (separator) {
            if (!term.empty()) terms.push_back(term);
            term.clear();
        } else {
            term += c;
        }
    }
    if (!term.empty()) terms.push_back(term);
    return terms;
}

// Totals of a difference formula and the metamerism index are never below
// 0, so an upper bound below 0 (or "< 0") would fail every sample.
bool IsTotal(Quantity quantity) {
    return quantity == Quantity::DeltaEab || quantity == Quantity::Cmc || quantity == Quantity::DeltaE94 ||
           quantity == Quantity::DeltaE00 || quantity == Quantity::Metamerism;
}

constexpr const char* kNeverNegative =
    "this difference is never below 0, so the bound would fail every sample (signed bounds are for the "
    "components dl, da, db, dc, dh and dl00, dc00, dh00)";

// One bound: COLUMN<=MAX, COLUMN<MAX, COLUMN>=MIN, COLUMN>MIN, COLUMN=LO..HI.
// `nextStartsWithOperator` tells that the following term begins with <, > or =,
// as when a bound was written with blanks around its operator.
Bound ParseBound(const std::string& term, const ColumnContext& context, bool nextStartsWithOperator) {
    const auto refuse = [&](const std::string& why) -> Bound {
        throw QcError(SPEKTREL_QC_ERR_USAGE, "tolerance " + Quoted(term) + ": " + why);
    };
    const std::size_t op = term.find_first_of("<>=");
    if (op == std::string::npos || op == 0) {
        return refuse(std::string("not COLUMN<=MAX, COLUMN>=MIN or COLUMN=LO..HI") +
                      (nextStartsWithOperator ? " (blanks separate bounds: write each bound without blanks, "
                                                "as de00<=1.0)"
                                              : ""));
    }
    Bound bound;
    std::size_t valueStart = op + 1;
    const char first = term[op];
    const bool equalsNext = op + 1 < term.size() && term[op + 1] == '=';
    if (first == '<') {
        bound.kind = equalsNext ? BoundKind::AtMost : BoundKind::Below;
    } else if (first == '>') {
        bound.kind = equalsNext ? BoundKind::AtLeast : BoundKind::Above;
    } else {
        bound.kind = BoundKind::Range;
    }
    if (first != '=' && equalsNext) ++valueStart;
    try {
        bound.column = ParseColumn(term.substr(0, op), context);
    } catch (const QcError& error) {
        return refuse(error.what());
    }
    const std::string value = Trim(term.substr(valueStart));
    if (bound.kind == BoundKind::Range) {
        const std::size_t dots = value.find("..");
        if (dots == std::string::npos) return refuse("a range is LO..HI");
        const std::optional<double> low = ParseDecimal(Trim(value.substr(0, dots)));
        const std::optional<double> high = ParseDecimal(Trim(value.substr(dots + 2)));
        if (!low || !high) return refuse("the ends of the range are not numbers");
        if (*low > *high) return refuse("the range's low end is above its high end");
        if (IsTotal(bound.column.quantity) && *high < 0.0) return refuse(kNeverNegative);
        bound.low = *low;
        bound.high = *high;
        bound.text = bound.column.name + "=" + ShortestText(*low) + ".." + ShortestText(*high);
        return bound;
    }
    const std::optional<double> number = ParseDecimal(value);
    if (!number) return refuse(Quoted(value) + " is not a number");
    if (IsTotal(bound.column.quantity) &&
        ((bound.kind == BoundKind::AtMost && *number < 0.0) || (bound.kind == BoundKind::Below && *number <= 0.0))) {
        return refuse(kNeverNegative);
    }
    const char* ops[] = {"<=", "<", ">=", ">"};
    if (bound.kind == BoundKind::AtMost || bound.kind == BoundKind::Below) {
        bound.high = *number;
    } else {
        bound.low = *number;
    }
    bound.text = bound.column.name + ops[static_cast<int>(bound.kind)] + ShortestText(*number);
    return bound;
}

}  // namespace

std::vector<Bound> ParseTolerances(std::string_view text, const ColumnContext& context) {
    std::vector<Bound> bounds;
    const std::vector<std::string> terms = Terms(text);
    for (std::size_t index = 0; index < terms.size(); ++index) {
        const bool nextStartsWithOperator =
            index + 1 < terms.size() && terms[index + 1].find_first_of("<>=") == 0;
        bounds.push_back(ParseBound(terms[index], context, nextStartsWithOperator));
    }
    return bounds;
}

// One-sided bounds measure their warn zone from 0 (a pass above warn·MAX
// warns); a range's zone lies outside the range shrunk about its middle.
int JudgeBound(const Bound& bound, double value, double warn) {
    if (std::isnan(value)) return 2;
    bool pass = false;
    bool inWarnZone = false;
    switch (bound.kind) {
        case BoundKind::AtMost:
            pass = value <= bound.high;
            inWarnZone = value > warn * bound.high;
            break;
        case BoundKind::Below:
            pass = value < bound.high;
            inWarnZone = value > warn * bound.high;
            break;
        case BoundKind::AtLeast:
            pass = value >= bound.low;
            inWarnZone = value < warn * bound.low;
            break;
        case BoundKind::Above:
            pass = value > bound.low;
            inWarnZone = value < warn * bound.low;
            break;
        case BoundKind::Range: {
            pass = value >= bound.low && value <= bound.high;
            // Halved before they are added where the width overflows (ends
            // near the largest double), so that the middle stays finite.
            const double width = bound.high - bound.low;
            const double half = std::isfinite(width) ? width / 2.0 : bound.high / 2.0 - bound.low / 2.0;
            const double middle = std::isfinite(width) ? bound.low + half : bound.low / 2.0 + bound.high / 2.0;
            inWarnZone = std::fabs(value - middle) > warn * half;
            break;
        }
    }
    if (!pass) return 2;
    return warn > 0.0 && inWarnZone ? 1 : 0;
}

}  // namespace spektrel::qc
