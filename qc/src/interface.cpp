// The C interface of the QC library: status codes and messages around the comparison.
#include <cmath>
#include <new>

#include "qc_internal.h"
#include "spektrel.h"

using spektrel::qc::Comparison;
using spektrel::qc::QcError;

// The handle C callers hold. It is the sole owner of the comparison, so deleting the handle frees
// the standards, columns and messages that the accessors below lend out as raw pointers.
struct SpektrelQcComparison {
    std::unique_ptr<Comparison> comparison;
};

namespace {

// Holds the message of a failed open, when there is no handle to keep it in. Being thread local,
// it can be read only on the thread that made the failing call.
thread_local std::string openError;

// Runs a call, turning every failure into a status and the comparison's message.
template <typename Call>
int32_t Guarded(SpektrelQcComparison* handle, Call call) {
    // A null handle has nowhere to store a message, so only the status reports it.
    if (handle == nullptr) return SPEKTREL_QC_ERR_ARGUMENT;
    try {
        // Clearing first means a message always belongs to the latest guarded call. It also means
        // text obtained from spektrel_qc_last_error must be copied before the next such call on
        // the same handle.
        handle->comparison->lastError.clear();
        call(*handle->comparison);
        return SPEKTREL_QC_OK;
    } catch (const QcError& error) {
        handle->comparison->lastError = error.what();
        return error.status;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc is itself a std::exception, so this handler has to stay ahead of the
        // general one, or running out of memory would be reported as a bad argument.
        handle->comparison->lastError = "out of memory";
        return SPEKTREL_QC_ERR_MEMORY;
    } catch (const std::exception& error) {
        handle->comparison->lastError = error.what();
        return SPEKTREL_QC_ERR_ARGUMENT;
    }
}

}  // namespace

extern "C" SPEKTREL_QC_API void spektrel_qc_default_options(SpektrelQcOptions* options) {
    // Static because the options keep only a pointer to it, which must outlive this call.
    static const SpektrelQcIlluminant kD65 = {SPEKTREL_ILLUMINANT_D65, "D65"};
    if (options == nullptr) return;
    *options = SpektrelQcOptions{};
    options->illuminants = &kD65;
    options->illuminantCount = 1;
    options->observer = OBSERVER_10_DEGREE;
    // The two CMC weights, giving the 2:1 ratio; the CIE94 and CIEDE2000 factors below all start
    // at 1.
    options->cmc[0] = 2.0;
    options->cmc[1] = 1.0;
    for (int i = 0; i < 3; ++i) options->cie94[i] = options->ciede2000[i] = 1.0;
}

// Returns a handle to be released with spektrel_qc_close, or null on failure. The reason then goes
// to the optional status and to the thread's open message, which is read by passing null to
// spektrel_qc_last_error.
extern "C" SPEKTREL_QC_API SpektrelQcComparison* spektrel_qc_open(const SpektrelQcOptions* options, int32_t* status) {
    int32_t result = SPEKTREL_QC_OK;
    SpektrelQcComparison* handle = nullptr;
    openError.clear();
    try {
        // Thrown rather than returned, so that missing options take the same path to message and
        // status as a failure inside OpenComparison.
        if (options == nullptr) throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "no options");
        // The assignment happens only once everything has succeeded, so after any handler below
        // the handle is still null.
        handle = new SpektrelQcComparison{spektrel::qc::OpenComparison(*options)};
    } catch (const QcError& error) {
        openError = error.what();
        result = error.status;
    } catch (const std::bad_alloc&) {
        openError = "out of memory";
        result = SPEKTREL_QC_ERR_MEMORY;
    } catch (const std::exception& error) {
        openError = error.what();
        result = SPEKTREL_QC_ERR_ARGUMENT;
    }
    if (status != nullptr) *status = result;
    return handle;
}

// Null is accepted, as deleting a null pointer does nothing. Every string, name or spectrum
// pointer obtained from the comparison dangles afterwards.
extern "C" SPEKTREL_QC_API void spektrel_qc_close(SpektrelQcComparison* comparison) { delete comparison; }

extern "C" SPEKTREL_QC_API const char* spektrel_qc_last_error(const SpektrelQcComparison* comparison) {
    return comparison == nullptr ? openError.c_str() : comparison->comparison->lastError.c_str();
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_add_standards(SpektrelQcComparison* comparison,
                                                             const SpektrelQcItem* standards, int64_t count) {
    return Guarded(comparison, [&](Comparison& c) {
        // A null array is fine as long as the count is 0, so an empty batch is not an error.
        if (count < 0 || (count > 0 && standards == nullptr)) throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "no standards");
        spektrel::qc::AddStandards(c, standards, count);
    });
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_finish_standards(SpektrelQcComparison* comparison) {
    return Guarded(comparison, [](Comparison& c) { spektrel::qc::FinishStandards(c); });
}

extern "C" SPEKTREL_QC_API int64_t spektrel_qc_standard_count(const SpektrelQcComparison* comparison) {
    return comparison == nullptr ? 0 : static_cast<int64_t>(comparison->comparison->standards.size());
}

// Each output pointer is optional. The id, name and spectrum are lent from the comparison's own
// storage, not copied, while the lab values are written into the caller's array.
extern "C" SPEKTREL_QC_API int32_t spektrel_qc_standard(const SpektrelQcComparison* comparison, int64_t index,
                                                        int32_t illuminant, const char** id, const char** name,
                                                        double lab[3], const double** spectrum) {
    if (comparison == nullptr || index < 0 || index >= spektrel_qc_standard_count(comparison)) {
        return SPEKTREL_QC_ERR_ARGUMENT;
    }
    const Comparison& c = *comparison->comparison;
    // The illuminant is a position in the comparison's own list, starting at 0, and not an
    // SPEKTREL_ILLUMINANT_ code.
    if (illuminant < 0 || static_cast<std::size_t>(illuminant) >= c.illuminantIds.size()) return SPEKTREL_QC_ERR_ARGUMENT;
    const spektrel::qc::Standard& standard = c.standards[static_cast<std::size_t>(index)];
    if (id != nullptr) *id = standard.id.c_str();
    if (name != nullptr) *name = standard.name.c_str();
    if (lab != nullptr) {
        const spektrel::qc::Lab& value = standard.lab[static_cast<std::size_t>(illuminant)];
        lab[0] = value.L;
        lab[1] = value.a;
        lab[2] = value.b;
    }
    // A standard without a spectrum still succeeds and sets the pointer to null, so callers must
    // test it before reading.
    if (spectrum != nullptr) *spectrum = standard.hasSpectrum ? standard.spectrum.data() : nullptr;
    return SPEKTREL_QC_OK;
}

extern "C" SPEKTREL_QC_API int64_t spektrel_qc_standard_uses(const SpektrelQcComparison* comparison, int64_t index) {
    if (comparison == nullptr || index < 0 || index >= spektrel_qc_standard_count(comparison)) return 0;
    return comparison->comparison->standards[static_cast<std::size_t>(index)].uses;
}

extern "C" SPEKTREL_QC_API int64_t spektrel_qc_standards_overridden(const SpektrelQcComparison* comparison) {
    // Counts standards carrying bounds of their own, which only override something when the
    // options supplied bounds too; otherwise the answer is 0.
    if (comparison == nullptr || !comparison->comparison->hasOptionBounds) return 0;
    int64_t overridden = 0;
    for (const spektrel::qc::Standard& standard : comparison->comparison->standards)
        overridden += standard.bounds.empty() ? 0 : 1;
    return overridden;
}

// Returns 1 when a limit was found and 0 otherwise, not a status code. A bad index, a column that
// does not parse and a column without an upper limit all give 0.
extern "C" SPEKTREL_QC_API int32_t spektrel_qc_standard_limit(const SpektrelQcComparison* comparison,
                                                              int64_t standard, const char* column, double* limit) {
    if (comparison == nullptr || column == nullptr || standard < 0 ||
        standard >= spektrel_qc_standard_count(comparison)) {
        return 0;
    }
    const Comparison& c = *comparison->comparison;
    try {
        const spektrel::qc::ColumnSpec parsed = spektrel::qc::ParseColumn(column, c.context);
        bool found = false;
        double tightest = 0.0;
        // Several bounds may name the same column, and the smallest value wins: an AtMost of 1.0
        // together with a Range from -0.5 to 0.8 gives 1.0 and 0.8, so the result is 0.8.
        for (const spektrel::qc::Bound& bound : c.BoundsOf(c.standards[static_cast<std::size_t>(standard)])) {
            if (!bound.column.SameAs(parsed)) continue;
            double value = 0.0;
            if (bound.kind == spektrel::qc::BoundKind::AtMost || bound.kind == spektrel::qc::BoundKind::Below) {
                value = bound.high;
            } else if (bound.kind == spektrel::qc::BoundKind::Range) {
                // A range is reduced to its larger magnitude, so -1.2 to 0.4 counts as 1.2.
                value = std::fmax(std::fabs(bound.low), std::fabs(bound.high));
            } else {
                continue;
            }
            if (!found || value < tightest) tightest = value;
            found = true;
        }
        // Without a match the caller's variable keeps its old value.
        if (found && limit != nullptr) *limit = tightest;
        return found ? 1 : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_column_count(const SpektrelQcComparison* comparison) {
    return comparison == nullptr ? 0 : static_cast<int32_t>(comparison->comparison->columns.size());
}

extern "C" SPEKTREL_QC_API const char* spektrel_qc_column_name(const SpektrelQcComparison* comparison, int32_t column) {
    // A null comparison has a column count of 0, so this test also rejects it before the
    // dereference below.
    if (column < 0 || column >= spektrel_qc_column_count(comparison)) return nullptr;
    return comparison->comparison->columns[static_cast<std::size_t>(column)].name.c_str();
}

extern "C" SPEKTREL_QC_API const char* spektrel_qc_column_heading(const SpektrelQcComparison* comparison,
                                                                  int32_t column) {
    if (column < 0 || column >= spektrel_qc_column_count(comparison)) return nullptr;
    return comparison->comparison->columns[static_cast<std::size_t>(column)].heading.c_str();
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_compare(SpektrelQcComparison* comparison,
                                                       const SpektrelQcItem* samples, int64_t count,
                                                       SpektrelQcPair* pairs, double* values) {
    return Guarded(comparison, [&](Comparison& c) {
        // Checked before CompareSamples, so a rejected call leaves both output arrays untouched.
        if (count < 0 || (count > 0 && (samples == nullptr || pairs == nullptr || values == nullptr))) {
            throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "a null array or a negative count");
        }
        spektrel::qc::CompareSamples(c, samples, count, pairs, values);
    });
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_statistics(const SpektrelQcComparison* comparison, int32_t column,
                                                          SpektrelQcStatistics* statistics) {
    if (statistics == nullptr || column < 0 || column >= spektrel_qc_column_count(comparison)) {
        return SPEKTREL_QC_ERR_ARGUMENT;
    }
    const Comparison& c = *comparison->comparison;
    const std::size_t index = static_cast<std::size_t>(column);
    // Until values have been stored for this column, the summary of an empty list is returned with
    // an OK status. Returning here also avoids indexing the judgements below.
    if (c.columnValues.size() <= index) {
        std::vector<double> none;
        *statistics = spektrel::qc::Summarise(none);
        return SPEKTREL_QC_OK;
    }
    try {
        // Summarise gets a copy, so the comparison's stored values keep their contents and order.
        std::vector<double> values(c.columnValues[index].begin(), c.columnValues[index].end());
        *statistics = spektrel::qc::Summarise(values);
    } catch (const std::bad_alloc&) {
        return SPEKTREL_QC_ERR_MEMORY;
    }
    // These must follow Summarise, whose result replaces the whole structure and would overwrite
    // them. The judgement slots are ordered pass, warn, fail.
    statistics->passes = c.columnJudgements[index][0];
    statistics->warns = c.columnJudgements[index][1];
    statistics->fails = c.columnJudgements[index][2];
    return SPEKTREL_QC_OK;
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_counts(const SpektrelQcComparison* comparison,
                                                      SpektrelQcCounts* counts) {
    if (comparison == nullptr || counts == nullptr) return SPEKTREL_QC_ERR_ARGUMENT;
    *counts = comparison->comparison->counts;
    return SPEKTREL_QC_OK;
}

extern "C" SPEKTREL_QC_API const char* spektrel_qc_verdict_name(int32_t verdict) {
    // Indexed directly by verdict, so the order must match the verdict constants, and
    // SPEKTREL_QC_ERROR must remain the last entry.
    static const char* const kNames[] = {"pass", "warn", "fail", "unmatched", "error"};
    return verdict >= 0 && verdict <= SPEKTREL_QC_ERROR ? kNames[verdict] : nullptr;
}

extern "C" SPEKTREL_QC_API int32_t spektrel_qc_tolerance_contour(SpektrelQcComparison* comparison,
                                                                 const char* column, const double standardLab[3],
                                                                 double limit, int32_t points, double* ab) {
    return Guarded(comparison, [&](Comparison& c) {
        // Writing the test as !(limit > 0.0) also rejects NaN, which limit <= 0.0 would let
        // through.
        if (column == nullptr || standardLab == nullptr || ab == nullptr || points < 1 || !(limit > 0.0)) {
            throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "a null pointer, no points or a limit that is not positive");
        }
        const spektrel::qc::ColumnSpec parsed = spektrel::qc::ParseColumn(column, c.context);
        using spektrel::qc::Quantity;
        // Only the four total colour differences are accepted, and only under illuminant position
        // 0, the primary one. Any other column that parses yields a usage error naming it, whereas
        // one that does not parse fails earlier, in ParseColumn.
        if ((parsed.quantity != Quantity::DeltaEab && parsed.quantity != Quantity::Cmc &&
             parsed.quantity != Quantity::DeltaE94 && parsed.quantity != Quantity::DeltaE00) ||
            parsed.illuminant != 0) {
            throw QcError(SPEKTREL_QC_ERR_USAGE, std::string("column ") + column + ": a contour needs a total under the primary");
        }
        spektrel::qc::ToleranceContour(c, parsed, spektrel::qc::Lab{standardLab[0], standardLab[1], standardLab[2]},
                                       limit, points, ab);
    });
}
