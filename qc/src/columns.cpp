// Column names: what a tolerance or a column list may name, and the default list.
#include <cmath>

#include "qc_internal.h"
#include "spektrel.h"
#include "spektrel_host.h"
#include "spektrel_readers_text.hpp"
#include "standards_library.h"  // ShortestText

namespace spektrel::qc {
namespace {

using readers::EqualsIgnoreCase;
using readers::ParseDecimal;
using readers::Quoted;
using readers::Trim;

// One row per spelling a column may be written with. ParseColumn looks a spelling up to get the
// quantity, fills in factors and illuminant, and then NameColumn goes back through Canonical() to
// the first row of that quantity, so an alias such as ciede2000 ends up under the name de00. Row
// order therefore matters: the row with the canonical name and heading must stand before the
// aliases of its quantity.
struct NamedQuantity {
    const char* name;
    Quantity quantity;
    int factorCount;  // how many parametric factors it takes in parentheses (0: none)
    // Null in the alias rows. NameColumn builds a std::string from it, so the first row of each
    // quantity must carry a heading.
    const char* heading;
};

// The names of the columns; the first of each quantity is its canonical name.
constexpr NamedQuantity kQuantities[] = {
    {"de", Quantity::DeltaEab, 0, "\xCE\x94" "E*ab"},
    {"deab", Quantity::DeltaEab, 0, nullptr},
    {"de76", Quantity::DeltaEab, 0, nullptr},
    {"cmc", Quantity::Cmc, 2, "\xCE\x94" "E CMC"},
    {"de94", Quantity::DeltaE94, 3, "\xCE\x94" "E94"},
    {"cie94", Quantity::DeltaE94, 3, nullptr},
    {"de00", Quantity::DeltaE00, 3, "\xCE\x94" "E00"},
    {"ciede2000", Quantity::DeltaE00, 3, nullptr},
    {"dl", Quantity::DeltaL, 0, "\xCE\x94" "L*"},
    {"da", Quantity::DeltaA, 0, "\xCE\x94" "a*"},
    {"db", Quantity::DeltaB, 0, "\xCE\x94" "b*"},
    {"dc", Quantity::DeltaC, 0, "\xCE\x94" "C*ab"},
    {"dh", Quantity::DeltaH, 0, "\xCE\x94" "H*ab"},
    {"dl00", Quantity::DeltaL00, 0, "\xCE\x94" "L'/kLSL"},
    {"dc00", Quantity::DeltaC00, 0, "\xCE\x94" "C'/kCSC"},
    {"dh00", Quantity::DeltaH00, 0, "\xCE\x94" "H'/kHSH"},
    {"mi", Quantity::Metamerism, 0, "MI"},
};

const NamedQuantity& Canonical(Quantity quantity) {
    for (const NamedQuantity& named : kQuantities)
        if (named.quantity == quantity) return named;
    // Not reached for a quantity that was taken from the table, as ParseColumn's is.
    return kQuantities[0];
}

// Aliases are listed too, in table order, for the message about an unknown column.
std::string KnownNames() {
    std::string names;
    for (const NamedQuantity& named : kQuantities) {
        if (!names.empty()) names += ", ";
        names += named.name;
    }
    return names;
}

// "l:c" or "kL:kC:kH" of the first `count` factors.
std::string FactorList(const std::array<double, 3>& factors, int count) {
    std::string text;
    // The colon is also where ParseColumn splits, so the factors are written the way they are
    // typed.
    for (int i = 0; i < count; ++i) text += (i ? ":" : "") + ShortestText(factors[static_cast<std::size_t>(i)]);
    return text;
}

// The name and heading of a resolved column.
void NameColumn(ColumnSpec& column, const ColumnContext& context) {
    const NamedQuantity& named = Canonical(column.quantity);
    std::string name = named.name;
    std::string heading = named.heading;
    if (column.quantity == Quantity::Cmc) {
        // CMC is never quoted without its weights.
        name += "(" + FactorList(column.factors, 2) + ")";
        heading += "(" + FactorList(column.factors, 2) + ")";
    } else if (named.factorCount == 3) {
        const std::array<double, 3>& defaults =
            column.quantity == Quantity::DeltaE94 ? context.cie94 : context.ciede2000;
        // The factors stay out of the name only when they are 1:1:1 and that is also the default
        // of the run. With a run default of 2:1:1, a plain de94 shows its factors and so does an
        // explicit de94(1:1:1), which keeps the two apart in a report.
        if (column.factors != defaults || column.factors != std::array<double, 3>{1.0, 1.0, 1.0}) {
            name += "(" + FactorList(column.factors, 3) + ")";
            heading += "(" + FactorList(column.factors, 3) + ")";
        }
    }
    // Index 0 is the primary illuminant and is left unsaid: de00 and de00 followed by '@' and the
    // primary's name get the same name.
    if (column.illuminant != 0) {
        name += "@" + context.illuminantNames[static_cast<std::size_t>(column.illuminant)];
        heading += " " + context.illuminantNames[static_cast<std::size_t>(column.illuminant)];
    } else if (column.quantity == Quantity::Metamerism) {
        heading += " " + context.illuminantNames[0];
    }
    column.name = name;
    column.heading = heading;
}

}  // namespace

// The host rule of the factors, so that a tolerance and the tool's options refuse the same values.
void CheckFactors(int32_t formula, const std::array<double, 3>& factors, const char* what) {
    char message[256] = "";
    // Checked as floats because BatchDifferences hands the factors on as floats, so the rule sees
    // the values the formula will get.
    if (spektrel_host_check_delta_e_factors(formula, static_cast<float>(factors[0]), static_cast<float>(factors[1]),
                                            static_cast<float>(factors[2]), message, sizeof message) !=
        SPEKTREL_HOST_ACCEPTED) {
        throw QcError(SPEKTREL_QC_ERR_USAGE, std::string(what) + ": " + message);
    }
}

// NAME[(f:f[:f])][@ILLUMINANT], names case-blind.
ColumnSpec ParseColumn(std::string_view raw, const ColumnContext& context) {
    const std::string text = Trim(raw);
    // Throws on each call; the return type only lets it stand in a return statement.
    const auto refuse = [&](const std::string& why) -> ColumnSpec {
        throw QcError(SPEKTREL_QC_ERR_USAGE, "column " + Quoted(text) + ": " + why);
    };
    std::string base = text;
    std::string illuminant;
    // The illuminant is cut off first, so factors must stand before the '@': cmc(2:1)@A leaves
    // cmc(2:1) as the base.
    if (const std::size_t at = text.find('@'); at != std::string::npos) {
        base = Trim(text.substr(0, at));
        illuminant = Trim(text.substr(at + 1));
        if (illuminant.empty()) refuse("no illuminant after '@'");
    }
    std::string factorText;
    bool hasFactors = false;
    if (const std::size_t open = base.find('('); open != std::string::npos) {
        if (base.back() != ')') refuse("a '(' without its ')' at the end");
        // The 2 accounts for both parentheses: in cmc(2:1) the '(' is at 3 and the size is 8, so 8
        // - 3 - 2 = 3 characters from index 4 give 2:1.
        factorText = base.substr(open + 1, base.size() - open - 2);
        base = Trim(base.substr(0, open));
        hasFactors = true;
    }
    const NamedQuantity* found = nullptr;
    for (const NamedQuantity& named : kQuantities)
        if (EqualsIgnoreCase(base, named.name)) found = &named;
    if (found == nullptr) return refuse("unknown column; known are " + KnownNames());

    ColumnSpec column;
    column.quantity = found->quantity;
    if (found->quantity == Quantity::Cmc) {
        column.factors = {context.cmc[0], context.cmc[1], 1.0};
    } else if (found->quantity == Quantity::DeltaE94) {
        column.factors = context.cie94;
    } else if (found->quantity == Quantity::DeltaE00 || found->quantity == Quantity::DeltaL00 ||
               found->quantity == Quantity::DeltaC00 || found->quantity == Quantity::DeltaH00 ||
               found->quantity == Quantity::Metamerism) {
        // The CIEDE2000 terms and the metamerism index accept no factors in parentheses, yet they
        // need the run's: Ciede2000Terms divides by them, and the index is itself a CIEDE2000
        // difference.
        column.factors = context.ciede2000;
    }
    if (hasFactors) {
        if (found->factorCount == 0) refuse("takes no factors");
        std::vector<std::string> parts;
        std::string part;
        for (char c : factorText) {
            if (c == ':') {
                parts.push_back(part);
                part.clear();
            } else {
                part += c;
            }
        }
        // The last factor has no colon after it. Empty pieces are kept and counted, so a stray
        // colon changes the count.
        parts.push_back(part);
        if (static_cast<int>(parts.size()) != found->factorCount) {
            refuse(found->factorCount == 2 ? "factors are l:c" : "factors are kL:kC:kH");
        }
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const std::optional<double> value = ParseDecimal(Trim(parts[i]));
            if (!value) refuse("factor " + Quoted(parts[i]) + " is not a number");
            column.factors[i] = *value;
        }
        try {
            // Only quantities with a factorCount above 0 get this far, so what is neither CMC nor
            // CIE94 is CIEDE2000. For CMC the third factor is still the 1.0 set above.
            CheckFactors(found->quantity == Quantity::Cmc ? DELTA_E_CMC : found->quantity == Quantity::DeltaE94 ? DELTA_E_CIE94 : DELTA_E_CIEDE2000,
                         column.factors, "factors");
        } catch (const QcError& error) {
            // Passed through refuse so that the message also names the column.
            refuse(error.what());
        }
    }
    if (!illuminant.empty()) {
        bool known = false;
        for (std::size_t i = 0; i < context.illuminantNames.size(); ++i) {
            if (EqualsIgnoreCase(illuminant, context.illuminantNames[i])) {
                column.illuminant = static_cast<int>(i);
                known = true;
            }
        }
        if (!known) {
            std::string names;
            for (const std::string& name : context.illuminantNames) names += (names.empty() ? "" : ", ") + name;
            refuse("illuminant " + Quoted(illuminant) + " is not among the illuminants of the run (" + names + ")");
        }
    }
    // This also refuses the primary illuminant given by name, since it resolves to index 0 and
    // nothing would change.
    if (column.quantity == Quantity::Metamerism && column.illuminant == 0) {
        refuse("the metamerism index needs the illuminant it changes to, as mi@A");
    }
    NameColumn(column, context);
    return column;
}

// Nine columns under the primary illuminant, then a de00 and an mi for each further one: three
// illuminants give 9 + 2 * 2 = 13. The names go through ParseColumn so that the defaults pick up
// the run's factors exactly as a typed list does.
std::vector<ColumnSpec> DefaultColumns(const ColumnContext& context) {
    std::vector<ColumnSpec> columns;
    for (const char* name : {"de", "cmc", "de94", "de00", "dl", "da", "db", "dc", "dh"})
        columns.push_back(ParseColumn(name, context));
    for (std::size_t i = 1; i < context.illuminantNames.size(); ++i) {
        columns.push_back(ParseColumn("de00@" + context.illuminantNames[i], context));
        columns.push_back(ParseColumn("mi@" + context.illuminantNames[i], context));
    }
    return columns;
}

}  // namespace spektrel::qc
