// Tolerance expressions and column names: what is read, what is refused
// with which message, and how a value is judged against a bound.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "qc_internal.h"

namespace spektrel::qc {
namespace {

// Runs tables of tolerance texts through ParseTolerances, column names through ParseColumn, and
// parsed bounds with sample values through JudgeBound. A text becomes a list of Bound, each with
// its column, its low and high ends and a canonical text; JudgeBound turns a bound, a value and a
// warn fraction into 0, 1 or 2. Context supplies the illuminant names that an '@' suffix has to
// match. A refused text comes back as a thrown QcError, not as an empty list.
ColumnContext Context() {
    ColumnContext context;
    context.illuminantNames = {"D65", "A", "F11"};
    return context;
}

// Compares the whole list in order, so a missing, extra or swapped bound fails as well as a
// misread one. The long case mixes semicolon, comma and blanks as separators, and its '@a' comes
// back as 'A', the spelling in the context.
TEST(Tolerances, AreReadIntoCanonicalBounds) {
    struct Case {
        const char* text;
        std::vector<std::string> bounds;
    };
    const Case cases[] = {
        {"de00<=1.0", {"de00<=1"}},
        {"cmc(2:1)<=1.2", {"cmc(2:1)<=1.2"}},
        {"CMC<=1.2", {"cmc(2:1)<=1.2"}},  // the options' weights, named
        {"cmc(1:1)<=0.8", {"cmc(1:1)<=0.8"}},
        {"dl=-0.8..0.8", {"dl=-0.8..0.8"}},
        {"de00<=1.0; dh<=0.6, dl=-0.8..0.8  de00@a<=2.0", {"de00<=1", "dh<=0.6", "dl=-0.8..0.8", "de00@A<=2"}},
        {"mi@F11<1.5", {"mi@F11<1.5"}},
        {"dc>=-1", {"dc>=-1"}},
        {"dl<=-0.2 dh<0 de00<=0", {"dl<=-0.2", "dh<0", "de00<=0"}},  // signed components may be bounded below 0
        {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> texts;
        for (const Bound& bound : ParseTolerances(c.text, Context())) texts.push_back(bound.text);
        EXPECT_EQ(texts, c.bounds) << c.text;
    }
}

// A bound's text is what a report shows as the bound that failed: it reads
// back to the very bound that was checked, and columns whose factors differ
// are never named alike.
TEST(Tolerances, CanonicalTextsReadBackToTheSameBound) {
    struct Case {
        const char* text;
        const char* canonical;
    };
    const Case cases[] = {
        {"de00<=1.0000001", "de00<=1.0000001"},
        {"de00<=1.23456789", "de00<=1.23456789"},
        {"cmc(2.0000001:1)<=1", "cmc(2.0000001:1)<=1"},
        {"dl=-1e-7..1e300", "dl=-1e-07..1e+300"},
        {"dc>=0.1", "dc>=0.1"},
        {"db<5e-324", "db<5e-324"},
    };
    // The ends are compared exactly, with no rounding allowed for. If 1.0000001 were printed with
    // six digits it would read back as 1, a different bound from the one checked.
    for (const Case& c : cases) {
        const std::vector<Bound> bounds = ParseTolerances(c.text, Context());
        // Asserted, since the lines below index element 0, which an empty list does not have.
        ASSERT_EQ(bounds.size(), 1u) << c.text;
        EXPECT_EQ(bounds[0].text, c.canonical);
        const std::vector<Bound> again = ParseTolerances(bounds[0].text, Context());
        ASSERT_EQ(again.size(), 1u) << c.text;
        EXPECT_EQ(again[0].low, bounds[0].low) << c.text;
        EXPECT_EQ(again[0].high, bounds[0].high) << c.text;
        EXPECT_TRUE(again[0].column.SameAs(bounds[0].column)) << c.text;
    }
    EXPECT_NE(ParseColumn("cmc(2.0000001:1)", Context()).name, ParseColumn("cmc(2:1)", Context()).name);
}

TEST(Tolerances, MalformedOnesAreRefusedNamingTheText) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"de00", "tolerance 'de00': not COLUMN<=MAX, COLUMN>=MIN or COLUMN=LO..HI"},
        {"<=1", "tolerance '<=1': not COLUMN<=MAX"},
        {"zz<=1", "column 'zz': unknown column"},
        {"de00<=one", "tolerance 'de00<=one': 'one' is not a number"},
        {"de00<=nan", "'nan' is not a number"},
        {"dl=0.8..-0.8", "the range's low end is above its high end"},
        {"dl=-0.8", "a range is LO..HI"},
        {"de00@F2<=1", "illuminant 'F2' is not among the illuminants of the run (D65, A, F11)"},
        {"de00@<=1", "no illuminant after '@'"},
        {"dl(2:1)<=1", "column 'dl(2:1)': takes no factors"},
        {"cmc(2)<=1", "factors are l:c"},
        {"de00(1:1)<=1", "factors are kL:kC:kH"},
        {"cmc(0:1)<=1", "column 'cmc(0:1)': factors: the CMC factors l:c must be positive"},
        {"mi<=1", "the metamerism index needs the illuminant it changes to"},
        {"de94(2:1:1) <= 1", "tolerance 'de94(2:1:1)'"},  // a blank separates bounds
        {"de00 <= 1.0", "blanks separate bounds: write each bound without blanks"},
        // A total is never negative: such an upper bound would fail every sample.
        {"de00<=-1", "tolerance 'de00<=-1': this difference is never below 0"},
        {"cmc(1:1)<0", "this difference is never below 0"},
        {"mi@A=-2..-1", "this difference is never below 0"},
    };
    for (const Case& c : cases) {
        // ADD_FAILURE is reached only when the parser returns normally. An exception of another
        // type passes this catch and fails the test by itself.
        try {
            ParseTolerances(c.text, Context());
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const QcError& error) {
            EXPECT_EQ(error.status, SPEKTREL_QC_ERR_USAGE) << c.text;
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.text << ": " << error.what();
        }
    }
}

// An alias and spelled-out default factors give the same column: de00, CIEDE2000 and de00(1:1:1)
// are one. Names are normalised as well, so '@f11' takes the context's spelling.
TEST(Tolerances, ColumnsWithFactorsOrIlluminantsAreTheirOwnColumns) {
    const ColumnContext context = Context();
    EXPECT_TRUE(ParseColumn("de00", context).SameAs(ParseColumn("CIEDE2000", context)));
    EXPECT_TRUE(ParseColumn("de00", context).SameAs(ParseColumn("de00(1:1:1)", context)));
    EXPECT_FALSE(ParseColumn("de00", context).SameAs(ParseColumn("de00(2:1:1)", context)));
    EXPECT_FALSE(ParseColumn("de00", context).SameAs(ParseColumn("de00@A", context)));
    EXPECT_EQ(ParseColumn("de00(2:1:1)", context).name, "de00(2:1:1)");
    EXPECT_EQ(ParseColumn("dh@f11", context).name, "dh@F11");
}

TEST(Tolerances, ValuesAreJudgedWithTheWarnZone) {
    const ColumnContext context = Context();
    const Bound atMost = ParseTolerances("de00<=1.0", context).front();
    const Bound below = ParseTolerances("de00<1.0", context).front();
    const Bound range = ParseTolerances("dl=-0.8..0.8", context).front();
    const Bound offset = ParseTolerances("db=0..2", context).front();
    // Ends near the largest double: the middle and the half width stay finite.
    const Bound huge = ParseTolerances("dl=1.7e308..1.7e308", context).front();
    // High minus low would be 3.4e308, beyond the largest double of about 1.8e308. At warn 0.8 the
    // inner zone ends at 1.36e308, so 1.6e308 is judged 1.
    const Bound wide = ParseTolerances("dl=-1.7e308..1.7e308", context).front();
    // Points at the bounds above, which have to outlive the table.
    struct Case {
        const Bound* bound;
        double value, warn;
        int judgement;
    };
    // Judgement 0 is within the warn zone's inner limit, 1 is between that limit and the bound, 2
    // is a failure. For de00<=1 at warn 0.8, 0.8 gives 0, 0.81 and 1.0 give 1, and 1.0001 gives 2.
    // A warn of 0 switches the zone off, so 0.95 gives 0; NaN fails.
    const Case cases[] = {
        {&atMost, 0.5, 0.8, 0},  {&atMost, 0.8, 0.8, 0},  {&atMost, 0.81, 0.8, 1}, {&atMost, 1.0, 0.8, 1},
        {&atMost, 1.0001, 0.8, 2}, {&atMost, 0.95, 0.0, 0}, {&atMost, NAN, 0.8, 2},
        {&below, 1.0, 0.0, 2},   {&below, 0.999, 0.0, 0},
        {&range, -0.8, 0.0, 0},  {&range, 0.8, 0.0, 0},   {&range, -0.81, 0.0, 2}, {&range, -0.7, 0.8, 1},
        {&range, 0.6, 0.8, 0},
        // A range off zero shrinks about its middle: 0..2 at 0.8 is 0.2..1.8.
        {&offset, 1.0, 0.8, 0},  {&offset, 0.1, 0.8, 1},  {&offset, 1.9, 0.8, 1},  {&offset, 2.1, 0.8, 2},
        {&huge, 1.7e308, 0.8, 0}, {&huge, 1e308, 0.8, 2},
        {&wide, 0.0, 0.8, 0},    {&wide, 1.6e308, 0.8, 1}, {&wide, -1.6e308, 0.8, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JudgeBound(*c.bound, c.value, c.warn), c.judgement)
            << c.bound->text << " value " << c.value << " warn " << c.warn;
    }
}

}  // namespace
}  // namespace spektrel::qc
