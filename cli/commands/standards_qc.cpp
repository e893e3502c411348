#include "commands/standards_qc.h"

#include <cmath>
#include <map>

#include "common/errors.h"
#include "common/text.h"

namespace spektrel::cli {

LibraryStandards::LibraryStandards(const LibraryOptions& options, const std::string& standard)
    : store_(options, false) {
    if (standard.empty()) {
        names_ = store_.Names();
        if (names_.empty()) throw DataError(store_.Path() + ": the library holds no standards (add them with: spektrel standards add FILE)");
    } else {
        const StoredStandard check(store_, standard);  // UsageError when it is not there
        names_.push_back(standard);
    }
}

std::string LibraryStandards::Describe() const {
    if (names_.size() == 1) return "standard " + Quoted(names_.front()) + " of " + store_.Path();
    return "the standards library " + store_.Path();
}

void LibraryStandards::AddTo(SpektrelQcComparison* comparison) {
    struct Held {
        std::string name, tolerances, where;
        std::array<double, SPEKTREL_QC_BANDS> spectrum{};
    };
    std::vector<Held> held;
    held.reserve(names_.size());
    for (const std::string& name : names_) {
        const StoredStandard standard(store_, name);
        Held one;
        one.name = name;
        one.tolerances = standard.Text(SPEKTREL_QC_STORED_TOLERANCES);
        one.where = store_.Path() + ": standard " + Quoted(name);
        const auto spectrum = standard.Spectrum();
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
}

// The set every chosen standard carries, when they agree.
std::string LibraryStandards::IlluminantSet() const {
    std::string shared;
    for (const std::string& name : names_) {
        const StoredStandard standard(store_, name);
        const std::string set = standard.Text(SPEKTREL_QC_STORED_ILLUMINANTS);
        if (shared.empty()) shared = set;
        else if (set != shared) return "";
    }
    return shared;
}

std::vector<QcHistorySeries> LibraryStandards::History(SpektrelQcComparison* comparison) {
    std::vector<QcHistorySeries> all;
    for (int64_t s = 0; s < spektrel_qc_standard_count(comparison); ++s) {
        if (spektrel_qc_standard_uses(comparison, s) == 0) continue;
        const char* id = "";
        const char* name = "";
        spektrel_qc_standard(comparison, s, 0, &id, &name, nullptr, nullptr);
        spektrel_qc_history* history = spektrel_qc_standards_history(store_.Handle(), id);
        if (history == nullptr) store_.Check(spektrel_qc_standards_status(store_.Handle()));
        std::unique_ptr<spektrel_qc_history, void (*)(spektrel_qc_history*)> owned(history, spektrel_qc_history_free);
        std::size_t de00 = spektrel_qc_history_column_count(history);
        for (std::size_t c = 0; c < spektrel_qc_history_column_count(history); ++c) {
            if (std::string(spektrel_qc_history_column(history, c)) == "de00") de00 = c;
        }
        double limit = NAN;
        if (spektrel_qc_standard_limit(comparison, s, "de00", &limit) != 1) limit = NAN;
        QcHistorySeries series;
        series.standardId = id;
        // A library standard's id is its name: the heading names it once.
        if (std::string(name) != id) series.standardName = name;
        for (std::size_t i = 0; i < spektrel_qc_history_count(history); ++i) {
            QcHistoryPoint point;
            point.time = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_TIME);
            point.deltaE00 = spektrel_qc_history_value(history, i, de00);
            point.tolerance = limit;
            point.verdict = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_VERDICT);
            point.label = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_BATCH);
            if (point.label.empty()) point.label = spektrel_qc_history_text(history, i, SPEKTREL_QC_HISTORY_SAMPLE_ID);
            series.points.push_back(std::move(point));
        }
        if (!series.points.empty()) all.push_back(std::move(series));
    }
    return all;
}

VerdictRecord::VerdictRecord(StandardsStore& store, const std::string& batch)
    : store_(store), recording_(spektrel_qc_standards_begin_recording(store.Handle(), batch.c_str())) {
    if (recording_ == nullptr) throw DataError("out of memory");
}

VerdictRecord::~VerdictRecord() {
    spektrel_qc_recording_free(recording_);
}

void VerdictRecord::Add(SpektrelQcComparison* comparison, const SampleIdentity& sample, const SpektrelQcPair& pair,
                        const double* values) {
    if (pair.standard < 0 || pair.verdict > SPEKTREL_QC_FAIL) return;
    if (columns_.empty()) {
        for (int32_t c = 0; c < spektrel_qc_column_count(comparison); ++c) columns_.push_back(spektrel_qc_column_name(comparison, c));
    }
    const char* id = "";
    const char* name = "";
    spektrel_qc_standard(comparison, pair.standard, 0, &id, &name, nullptr, nullptr);
    std::vector<const char*> columns;
    std::vector<double> present;
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (std::isnan(values[c])) continue;
        columns.push_back(columns_[c].c_str());
        present.push_back(values[c]);
    }
    const int status = spektrel_qc_recording_add(recording_, id, sample.id.c_str(), sample.name.c_str(),
                                                 sample.file.c_str(), spektrel_qc_verdict_name(pair.verdict),
                                                 pair.bound ? pair.bound : "", columns.size(), columns.data(),
                                                 present.data());
    if (status != SPEKTREL_QC_STANDARDS_OK) {
        throw DataError(SampleWhere(sample) + ": cannot be recorded: " + spektrel_qc_recording_message(recording_));
    }
    ++count_;
}

void VerdictRecord::Commit() {
    if (spektrel_qc_recording_commit(recording_) != SPEKTREL_QC_STANDARDS_OK) {
        throw DataError(std::string("the results were written, but no verdict was recorded: ") +
                        spektrel_qc_recording_message(recording_));
    }
}

}  // namespace spektrel::cli
