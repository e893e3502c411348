// The QC library's own types: columns, tolerances, standards, the open
// comparison. Shared by its sources; not part of the interface.
#ifndef SPEKTREL_QC_INTERNAL_H
#define SPEKTREL_QC_INTERNAL_H

#include <array>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "spektrel_qc.h"

namespace spektrel::qc {

// ===========================================================================
// Errors
// ===========================================================================

// A failure that reaches the interface as a status and a message.
struct QcError : std::runtime_error {
    QcError(int32_t status, const std::string& message) : std::runtime_error(message), status(status) {}
    int32_t status;
};

// ===========================================================================
// Columns
// ===========================================================================

// What a column computes.
enum class Quantity {
    DeltaEab,     // de: ΔE*ab
    Cmc,          // cmc(l:c)
    DeltaE94,     // de94(kL:kC:kH)
    DeltaE00,     // de00(kL:kC:kH)
    DeltaL,       // dl
    DeltaA,       // da
    DeltaB,       // db
    DeltaC,       // dc: ΔC*ab
    DeltaH,       // dh: ΔH*ab, signed
    DeltaL00,     // dl00: ΔL'/(kL·SL)
    DeltaC00,     // dc00: ΔC'/(kC·SC)
    DeltaH00,     // dh00: ΔH'/(kH·SH)
    Metamerism,   // mi: CIEDE2000 after the multiplicative correction
};

struct ColumnSpec {
    Quantity quantity = Quantity::DeltaE00;
    std::array<double, 3> factors{1.0, 1.0, 1.0};  // of the formula (CMC: l, c)
    int illuminant = 0;                            // index into the comparison's illuminants
    std::string name;                              // canonical: "de00", "cmc(2:1)", "de00@A"
    std::string heading;                           // for people: "ΔE00", "ΔE CMC(2:1)", "ΔE00 A"

    bool SameAs(const ColumnSpec& other) const {
        return quantity == other.quantity && factors == other.factors && illuminant == other.illuminant;
    }
};

// What a column name is read against: the illuminant names and the options' factors.
struct ColumnContext {
    std::vector<std::string> illuminantNames;  // the primary first
    std::array<double, 2> cmc{2.0, 1.0};
    std::array<double, 3> cie94{1.0, 1.0, 1.0};
    std::array<double, 3> ciede2000{1.0, 1.0, 1.0};
};

// The factors of a DeltaEFormula by the host rule (positive, finite); QcError(USAGE) saying which otherwise.
void CheckFactors(int32_t formula, const std::array<double, 3>& factors, const char* what);

// Reads one column name ("de00", "cmc(2:1)", "dh@A"); QcError(USAGE) naming it otherwise.
ColumnSpec ParseColumn(std::string_view text, const ColumnContext& context);

// The default columns: every total and component under the primary, then
// ΔE00 and the metamerism index under each other illuminant.
std::vector<ColumnSpec> DefaultColumns(const ColumnContext& context);

// ===========================================================================
// Tolerances
// ===========================================================================

enum class BoundKind { AtMost, Below, AtLeast, Above, Range };

// One bound on one column, as written and as read.
struct Bound {
    ColumnSpec column;
    BoundKind kind = BoundKind::AtMost;
    double low = 0.0, high = 0.0;  // Range: both; AtMost/Below: high; AtLeast/Above: low
    std::string text;              // canonical: "de00<=1", "dl=-0.8..0.8"
};

// Reads a tolerance text (bounds separated by ';', ',' or blanks outside
// parentheses); QcError(USAGE) naming the bound at fault. An empty text gives no bound.
std::vector<Bound> ParseTolerances(std::string_view text, const ColumnContext& context);

// The outcome of one bound on one value: 0 pass, 1 warn, 2 fail. A missing
// value (NaN) fails; `warn` 0 has no warn zone.
int JudgeBound(const Bound& bound, double value, double warn);

// ===========================================================================
// Statistics
// ===========================================================================

// The statistics of a column of values (count, mean, median, sample
// standard deviation, extremes, percentiles by linear interpolation at
// rank p·(n − 1)); the values are sorted in place.
SpektrelQcStatistics Summarise(std::vector<double>& values);

// ===========================================================================
// Colour arithmetic the exports do not return
// ===========================================================================

struct Lab {
    double L = 0.0, a = 0.0, b = 0.0;
};

// Whether the library's L*C*h conversion takes the colour as black (L* below 1e-37).
bool IsBlack(const Lab& lab);
// ΔC*ab and the signed ΔH*ab (CIE 15) of sample against standard.
void ChromaHueDifferences(const Lab& sample, const Lab& standard, double& dc, double& dh);
// The CIEDE2000 terms ΔL'/(kL·SL), ΔC'/(kC·SC), ΔH'/(kH·SH) (CIE 142).
std::array<double, 3> Ciede2000Terms(const Lab& sample, const Lab& standard, const std::array<double, 3>& k);
// CIELAB of XYZ against a white (CIE 15), with the cube root's linear part below 0.008856.
Lab XyzToLab(const std::array<double, 3>& xyz, const std::array<double, 3>& white);

// ===========================================================================
// The comparison
// ===========================================================================

struct Standard {
    std::string id, name, where, ownTolerances;
    bool hasSpectrum = false;
    std::array<double, SPEKTREL_QC_BANDS> spectrum{};
    std::vector<Lab> lab;                        // per illuminant; NaN where unknown
    std::vector<std::array<double, 3>> xyz;      // per illuminant (spectra only)
    std::vector<Bound> bounds;                   // its own
    int64_t uses = 0;
};

struct Comparison {
    ColumnContext context;
    std::vector<int32_t> illuminantIds;
    int32_t observer = 1;
    double warn = 0.0;
    int32_t threads = 0;
    bool hasOptionBounds = false;
    std::vector<Bound> optionBounds;
    std::string standardId;  // empty: match
    std::vector<ColumnSpec> columns;
    std::vector<std::array<double, 3>> whites;  // XYZ of the perfect diffuser per illuminant

    std::vector<Standard> standards;
    std::unordered_map<std::string, int64_t> byId, byName;
    int64_t chosen = -1;
    bool standardsFinished = false;

    // Statistics: every value per column, as single precision (the
    // library's totals are single precision already): 4 bytes per value
    // and column are all a run keeps per sample.
    std::vector<std::vector<float>> columnValues;
    std::vector<std::array<int64_t, 3>> columnJudgements;
    SpektrelQcCounts counts{};
    std::vector<std::unique_ptr<std::string>> boundTexts;  // interned texts of bounds
    std::string lastError;
    std::vector<std::string> messages;  // per-pair messages of the last run

    // The bounds that apply to a standard.
    const std::vector<Bound>& BoundsOf(const Standard& standard) const {
        return hasOptionBounds ? optionBounds : standard.bounds;
    }
};

// Opens a comparison from checked options; QcError otherwise.
std::unique_ptr<Comparison> OpenComparison(const SpektrelQcOptions& options);
// Adds standards (colours computed now); QcError on duplicates or refused colours.
void AddStandards(Comparison& comparison, const SpektrelQcItem* items, int64_t count);
// Ends the standards: the chosen id must name one.
void FinishStandards(Comparison& comparison);
// The a*b* offsets at which a total reaches `limit` around a standard, `points` directions.
void ToleranceContour(const Comparison& comparison, const ColumnSpec& column, const Lab& standard, double limit,
                      int points, double* ab);
// Compares a run of samples.
void CompareSamples(Comparison& comparison, const SpektrelQcItem* samples, int64_t count,
                    SpektrelQcPair* pairs, double* values);

}  // namespace spektrel::qc

#endif
