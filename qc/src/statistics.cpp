// Statistics of a column of differences, as QC summaries quote them.
#include <algorithm>
#include <cmath>
#include <limits>

#include "qc_internal.h"

namespace spektrel::qc {
namespace {

// The p-th quantile of sorted values by linear interpolation between the
// values at the ranks around p·(n − 1) (Hyndman and Fan's type 7, the
// default of R and numpy).
double Percentile(const std::vector<double>& sorted, double p) {
    const double rank = p * static_cast<double>(sorted.size() - 1);
    const std::size_t below = static_cast<std::size_t>(std::floor(rank));
    const std::size_t above = std::min(below + 1, sorted.size() - 1);
    const double fraction = rank - static_cast<double>(below);
    return sorted[below] + fraction * (sorted[above] - sorted[below]);
}

}  // namespace

SpektrelQcStatistics Summarise(std::vector<double>& values) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SpektrelQcStatistics statistics{};
    statistics.count = static_cast<int64_t>(values.size());
    statistics.mean = statistics.median = statistics.stddev = nan;
    statistics.minimum = statistics.maximum = statistics.p90 = statistics.p95 = nan;
    if (values.empty()) return statistics;
    std::sort(values.begin(), values.end());
    // Mean first, then the squared deviations from it: no cancellation of a running sum of squares.
    double sum = 0.0;
    for (double value : values) sum += value;
    const double mean = sum / static_cast<double>(values.size());
    double squares = 0.0;
    for (double value : values) squares += (value - mean) * (value - mean);
    statistics.mean = mean;
    statistics.stddev = values.size() > 1 ? std::sqrt(squares / static_cast<double>(values.size() - 1)) : 0.0;
    statistics.median = Percentile(values, 0.5);
    statistics.minimum = values.front();
    statistics.maximum = values.back();
    statistics.p90 = Percentile(values, 0.9);
    statistics.p95 = Percentile(values, 0.95);
    return statistics;
}

}  // namespace spektrel::qc
