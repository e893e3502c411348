/*
 * Feeds a quality-control comparison from a standards library and writes the run's verdicts back
 * to it. The chosen names are fixed when the source is built, and each standard is then read again
 * by name wherever its data is needed. AddTo also keeps the comparison it filled, and History
 * later asks it for the current limits. The recorder shares ownership of the open library, stages
 * pairs one at a time through Take, and makes them lasting only in Finish.
 */
#include "commands/standards_qc.h"

#include <cmath>
#include <map>

#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/text.h"

namespace spektrel::cli {

// Opens with create set to false. After construction names_ holds at least one name, which
// Describe relies on.
LibraryStandards::LibraryStandards(const LibraryOptions& options, const std::string& standard)
    : store_(std::make_shared<StandardsStore>(options, false)) {
    if (standard.empty()) {
        names_ = store_->Names();
        if (names_.empty()) {
            throw DataError(store_->Path() + ": the library holds no standards (add them with: spektrel standards add FILE)");
        }
    } else {
        // Built only for its constructor, which throws when the name cannot be read; the object
        // itself is not used.
        const StoredStandard check(*store_, standard);  // UsageError when it is not there
        names_.push_back(standard);
    }
}

std::string LibraryStandards::Describe() const {
    // Goes by the number of names, not by how they were chosen: a library that holds a single
    // standard is described by that standard even when no name was given.
    if (names_.size() == 1) return "standard " + Quoted(names_.front()) + " of " + store_->Path();
    return "the standards library " + store_->Path();
}

// Works in two passes because the C items hold bare pointers: first every standard's text and
// spectrum is gathered in held, then the items are pointed at it. Taking pointers while held still
// grows could leave them dangling, since short strings move with their element.
void LibraryStandards::AddTo(SpektrelQcComparison* comparison) {
    struct Held {
        std::string name, tolerances, where;
        std::array<double, SPEKTREL_QC_BANDS> spectrum{};
    };
    std::vector<Held> held;
    held.reserve(names_.size());
    for (const std::string& name : names_) {
        const StoredStandard standard(*store_, name);
        Held one;
        one.name = name;
        one.tolerances = standard.Text(SPEKTREL_QC_STORED_TOLERANCES);
        one.where = store_->Path() + ": standard " + Quoted(name);
        const auto spectrum = standard.Spectrum();
        // Widens the stored floats to the doubles the comparison takes. The target array must have
        // at least as many bands as the stored spectrum.
        std::copy(spectrum.begin(), spectrum.end(), one.spectrum.begin());
        held.push_back(std::move(one));
    }
    std::vector<SpektrelQcItem> items(held.size());
    for (std::size_t i = 0; i < held.size(); ++i) {
        items[i].id = held[i].name.c_str();
        items[i].name = held[i].name.c_str();
        items[i].spectrum = held[i].spectrum.data();
        items[i].tolerances = held[i].tolerances.empty() ? nullptr : held[i].tolerances.c_str();
        items[i].where = held[i].where.c_str();
    }
    const int32_t status = spektrel_qc_add_standards(comparison, items.data(), static_cast<int64_t>(items.size()));
    if (status != SPEKTREL_QC_OK) ThrowQcError(status, spektrel_qc_last_error(comparison));
    // Borrowed, not owned: History reads limits through this pointer, so the comparison must still
    // exist when History runs.
    comparison_ = comparison;
}

// The set every chosen standard carries, when they agree.
std::string LibraryStandards::IlluminantSet() const {
    // Compares the sets as text, so order counts: "D65/2,A/2" and "A/2,D65/2" do not agree and the
    // result is empty.
    std::string shared;
    for (const std::string& name : names_) {
        const StoredStandard standard(*store_, name);
        const std::string set = standard.Text(SPEKTREL_QC_STORED_ILLUMINANTS);
        if (shared.empty()) shared = set;
        else if (set != shared) return "";
    }
    return shared;
}

// Builds one series per id, in the order given; an id without recorded points gets none. Before
// AddTo has run there is no comparison to ask, so every tolerance is NaN.
std::vector<QcHistorySeries> LibraryStandards::History(const std::vector<std::string>& standardIds) {
    std::vector<QcHistorySeries> all;
    for (const std::string& id : standardIds) {
        spektrel_qc_history* history = spektrel_qc_standards_history(store_->Handle(), id.c_str());
        if (history == nullptr) store_->Check(spektrel_qc_standards_status(store_->Handle()));
        // Takes ownership at once, so the history is freed even if building the series throws.
        std::unique_ptr<spektrel_qc_history, void (*)(spektrel_qc_history*)> owned(history, spektrel_qc_history_free);
        std::size_t de00 = spektrel_qc_history_column_count(history);
        for (std::size_t c = 0; c < spektrel_qc_history_column_count(history); ++c) {
            if (std::string(spektrel_qc_history_column(history, c)) == "de00") de00 = c;
        }
        // The de00 bound the standard has in this run: the tolerance line.
        double limit = NAN;
        for (int64_t s = 0; comparison_ != nullptr && s < spektrel_qc_standard_count(comparison_); ++s) {
            const char* standardId = "";
            spektrel_qc_standard(comparison_, s, 0, &standardId, nullptr, nullptr, nullptr);
            // Any answer but 1 counts as no de00 limit, and NaN marks that.
            if (id == standardId && spektrel_qc_standard_limit(comparison_, s, "de00", &limit) != 1) limit = NAN;
        }
        QcHistorySeries series;
        series.standardId = id;  // a library standard's id is its name: the heading names it once
        for (std::size_t i = 0; i < spektrel_qc_history_count(history); ++i) {
            QcHistoryPoint point;
            point.time = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_TIME);
            point.deltaE00 = spektrel_qc_history_value(history, i, de00);
            point.tolerance = limit;
            point.verdict = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_VERDICT);
            point.label = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_BATCH);
            // A point recorded without a batch name is labelled with its sample id instead.
            if (point.label.empty()) point.label = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_SAMPLE_ID);
            series.points.push_back(std::move(point));
        }
        if (!series.points.empty()) all.push_back(std::move(series));
    }
    return all;
}

// The recording is begun through the member store_, because the parameter has already been moved
// from; store_ must therefore stay declared before recording_.
VerdictRecord::VerdictRecord(std::shared_ptr<StandardsStore> store, const std::string& batch)
    : store_(std::move(store)),
      batch_(batch),
      recording_(spektrel_qc_standards_begin_recording(store_->Handle(), batch.c_str())) {
    if (recording_ == nullptr) throw DataError("out of memory");
    // A recording that is not null is no proof of success; the handle's status tells whether it
    // could be started.
    store_->Check(spektrel_qc_standards_status(store_->Handle()));
}

VerdictRecord::~VerdictRecord() {
    // Before the library closes: the store is held until then.
    spektrel_qc_recording_free(recording_);
}

void VerdictRecord::Take(const QcRecordedPair& pair) {
    if (pair.standardId.empty() || (pair.verdict != "pass" && pair.verdict != "warn" && pair.verdict != "fail")) return;
    std::vector<const char*> columns;
    std::vector<double> present;
    for (const auto& [column, value] : pair.values) {
        // NaN values are left out together with their column name, so both arrays stay the same
        // length: de00 = 1.2 beside a NaN value passes one column. The name pointers refer to the
        // pair's own strings, which outlive the call below.
        if (std::isnan(value)) continue;
        columns.push_back(column.c_str());
        present.push_back(value);
    }
    const int status = spektrel_qc_recording_add(recording_, pair.standardId.c_str(), pair.sample.id.c_str(),
                                                 pair.sample.name.c_str(), pair.sample.file.c_str(),
                                                 pair.verdict.c_str(), pair.bound.c_str(), columns.size(),
                                                 columns.data(), present.data());
    if (status != SPEKTREL_QC_STANDARDS_OK) {
        throw DataError(SampleWhere(pair.sample) + ": cannot be recorded: " + spektrel_qc_recording_message(recording_));
    }
    // Reached only after a successful add, so the number Finish reports leaves out skipped pairs.
    ++count_;
}

// Call once, after the results are written: the error text says that they were. The closing note
// is not shown in quiet mode.
void VerdictRecord::Finish() {
    if (spektrel_qc_recording_commit(recording_) != SPEKTREL_QC_STANDARDS_OK) {
        throw DataError(std::string("the results were written, but no verdict was recorded: ") +
                        spektrel_qc_recording_message(recording_));
    }
    diagnostics().Note("recorded " + std::to_string(count_) + " verdicts in " + store_->Path() +
                       (batch_.empty() ? std::string() : " as batch " + Quoted(batch_)));
}

}  // namespace spektrel::cli
