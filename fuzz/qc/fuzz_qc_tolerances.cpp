// The QC library's tolerance expressions and column lists on any text: a
// comparison opens or is refused with a usage error naming the text, never a
// crash; every bound read prints to a canonical text that reads back to the
// same bound; every column of an open comparison is named so that the name
// reads back to the same column, alone and in a bound, and no two columns
// share a name; a value is judged as its bound's kind says.
//
// The first byte picks the run's illuminants (their names the ones a tool
// gives, or odd ones), the second the options' formula factors and the warn
// fraction; the rest is the tolerance text, then after the first NUL byte the
// column list.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "qc_internal.h"
#include "spektrel.h"

namespace {

using spektrel::qc::Bound;
using spektrel::qc::BoundKind;
using spektrel::qc::ColumnSpec;
using spektrel::qc::Comparison;
using spektrel::qc::QcError;

[[noreturn]] void Broken(const char* what, const std::string& text) {
    std::fprintf(stderr, "qc invariant broken: %s (%s)\n", what, text.c_str());
    std::abort();
}

// Illuminant lists: the usual names, case variants, and names that hold the
// grammar's own characters.
const std::vector<SpektrelQcIlluminant>& Illuminants(unsigned pick) {
    static const std::vector<std::vector<SpektrelQcIlluminant>> kSets = {
        {{SPEKTREL_ILLUMINANT_D65, "D65"}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "A"}, {SPEKTREL_ILLUMINANT_F11, "F11"}},
        {{SPEKTREL_ILLUMINANT_D50, "D50"}, {SPEKTREL_ILLUMINANT_D65, "d65"}, {SPEKTREL_ILLUMINANT_A, "a"}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "A@B"}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, " A "}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "X<1"}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "F(2)"}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "A,B"}},
        {{SPEKTREL_ILLUMINANT_D65, "D65"}, {SPEKTREL_ILLUMINANT_A, "D65"}},
        {{SPEKTREL_ILLUMINANT_D65, "D 65"}, {SPEKTREL_ILLUMINANT_A, "A;B"}},
    };
    return kSets[pick % kSets.size()];
}

// Formula factors a host may pass: the defaults, plain numbers, and values
// beyond single precision, zero, negative and not a number.
double Factor(unsigned pick) {
    static const double kFactors[] = {1.0, 2.0, 0.5, 1.0000001, 1e300, 0.0, -1.0,
                                      std::numeric_limits<double>::quiet_NaN(), 3.4e38, 1e-300};
    return kFactors[pick % (sizeof kFactors / sizeof kFactors[0])];
}

bool SameBound(const Bound& a, const Bound& b) {
    return a.kind == b.kind && a.low == b.low && a.high == b.high && a.column.SameAs(b.column) &&
           a.column.name == b.column.name && a.column.heading == b.column.heading && a.text == b.text;
}

// What a bound's kind says of a value, checked against the judgement.
void CheckJudgement(const Bound& bound, double value, double warn) {
    const int verdict = spektrel::qc::JudgeBound(bound, value, warn);
    if (verdict < 0 || verdict > 2) Broken("a judgement outside pass, warn, fail", bound.text);
    if (std::isnan(value) && verdict != 2) Broken("a missing value did not fail", bound.text);
    if (std::isnan(value)) return;
    bool pass = false;
    switch (bound.kind) {
        case BoundKind::AtMost: pass = value <= bound.high; break;
        case BoundKind::Below: pass = value < bound.high; break;
        case BoundKind::AtLeast: pass = value >= bound.low; break;
        case BoundKind::Above: pass = value > bound.low; break;
        case BoundKind::Range: pass = value >= bound.low && value <= bound.high; break;
    }
    if (pass != (verdict != 2)) Broken("a judgement against the bound's kind", bound.text);
    if (!(warn > 0.0) && verdict == 1) Broken("a warning without a warn zone", bound.text);
    // The middle of a range of one value lies in no warn zone.
    if (bound.kind == BoundKind::Range && bound.low == bound.high && value == bound.low && verdict != 0) {
        Broken("the one value of a range warned", bound.text);
    }
}

// Every bound: canonical text that reads back to itself, and judgements.
void CheckBounds(const std::vector<Bound>& bounds, const spektrel::qc::ColumnContext& context, double warn) {
    std::string joined;
    for (const Bound& bound : bounds) {
        if (bound.text.empty()) Broken("a bound without text", bound.column.name);
        if (!std::isfinite(bound.low) || !std::isfinite(bound.high)) Broken("a bound not finite", bound.text);
        if (bound.kind == BoundKind::Range && !(bound.low <= bound.high)) Broken("a range upside down", bound.text);
        std::vector<Bound> again;
        try {
            again = spektrel::qc::ParseTolerances(bound.text, context);
        } catch (const QcError& error) {
            Broken("a bound's text is refused", bound.text + ": " + error.what());
        }
        if (again.size() != 1 || !SameBound(again[0], bound)) Broken("a bound's text reads another bound", bound.text);
        joined += bound.text + "; ";
        for (double value : {bound.low, bound.high, bound.low / 2 + bound.high / 2, 0.0, -bound.high, 1e308,
                             -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
            CheckJudgement(bound, value, warn);
            CheckJudgement(bound, value, 0.0);
        }
    }
    const std::vector<Bound> again = spektrel::qc::ParseTolerances(joined, context);
    if (again.size() != bounds.size()) Broken("the bounds' texts read another count", joined);
}

// Every column: its name reads back to it, alone and bounded; names are distinct.
void CheckColumns(const Comparison& comparison) {
    const std::vector<ColumnSpec>& columns = comparison.columns;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const ColumnSpec& column = columns[i];
        if (column.name.empty() || column.heading.empty()) Broken("a column without name or heading", column.name);
        for (std::size_t j = 0; j < i; ++j) {
            if (columns[j].name == column.name) Broken("two columns of one name", column.name);
            if (columns[j].SameAs(column)) Broken("one column twice", column.name);
        }
        try {
            const ColumnSpec again = spektrel::qc::ParseColumn(column.name, comparison.context);
            if (!again.SameAs(column) || again.name != column.name || again.heading != column.heading) {
                Broken("a column's name reads another column", column.name);
            }
            const std::vector<Bound> bounded = spektrel::qc::ParseTolerances(column.name + "<=1", comparison.context);
            if (bounded.size() != 1 || !bounded[0].column.SameAs(column)) Broken("a bound on a column reads another", column.name);
        } catch (const QcError& error) {
            Broken("a column's name is refused", column.name + ": " + error.what());
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::string rest(reinterpret_cast<const char*>(data + 2), size - 2);
    const std::size_t split = rest.find('\0');
    const std::string tolerances = rest.substr(0, split);
    const std::string columns = split == std::string::npos ? std::string() : rest.substr(split + 1);

    SpektrelQcOptions options;
    spektrel_qc_default_options(&options);
    const std::vector<SpektrelQcIlluminant>& illuminants = Illuminants(data[0]);
    options.illuminants = illuminants.data();
    options.illuminantCount = static_cast<int32_t>(illuminants.size());
    options.threads = 1;
    const unsigned factors = data[1];
    if (factors & 0x80) {
        options.cmc[0] = Factor(factors);
        options.ciede2000[factors % 3] = Factor(factors >> 2);
        options.cie94[(factors >> 1) % 3] = Factor(factors >> 3);
    }
    static const double kWarn[] = {0.0, 0.8, 1.0, 0.5};
    options.warn = kWarn[(factors >> 5) & 3];
    options.tolerances = tolerances.c_str();
    options.columns = (factors & 0x10) ? columns.c_str() : nullptr;

    try {
        const std::unique_ptr<Comparison> comparison = spektrel::qc::OpenComparison(options);
        CheckBounds(comparison->optionBounds, comparison->context, comparison->warn);
        CheckColumns(*comparison);
        // A standard's own tolerances are read by the same rules.
        if (!columns.empty()) {
            try {
                CheckBounds(spektrel::qc::ParseTolerances(columns, comparison->context), comparison->context,
                            comparison->warn);
            } catch (const QcError& error) {
                if (error.status != SPEKTREL_QC_ERR_USAGE || std::string(error.what()).empty()) {
                    Broken("a refusal that is no usage error with a message", columns);
                }
            }
        }
    } catch (const QcError& error) {
        if (error.status != SPEKTREL_QC_ERR_USAGE || std::string(error.what()).empty()) {
            Broken("a refusal that is no usage error with a message", tolerances);
        }
    }
    // Through the C interface as a host calls it: a status and a message, never an exception.
    int32_t status = 1;
    SpektrelQcComparison* handle = spektrel_qc_open(&options, &status);
    if ((handle != nullptr) != (status == SPEKTREL_QC_OK)) Broken("a handle without success", tolerances);
    if (status != SPEKTREL_QC_OK && std::string(spektrel_qc_last_error(nullptr)).empty()) {
        Broken("a refusal without a message", tolerances);
    }
    for (int32_t c = 0; handle != nullptr && c < spektrel_qc_column_count(handle); ++c) {
        if (spektrel_qc_column_name(handle, c) == nullptr) Broken("a column without a name", tolerances);
    }
    spektrel_qc_close(handle);
    return 0;
}
