// The standards library as the source of a qc run's standards, the record
// of its verdicts (qc --record) and the history its trend chart draws.
#ifndef SPEKTREL_CLI_STANDARDS_QC_H
#define SPEKTREL_CLI_STANDARDS_QC_H

#include <memory>
#include <string>
#include <vector>

#include "commands/qc_command.h"
#include "commands/standards_store.h"

namespace spektrel::cli {

// The standards of a library: every one, or the one --standard names. Each
// is a standard whose id and name are its name in the library, with its own
// tolerances, so that samples match it by id or by name.
class LibraryStandards : public StandardsSource {
public:
    // Opens the library and checks that --standard (when given) is in it:
    // UsageError before any sample file is read.
    LibraryStandards(const LibraryOptions& options, const std::string& standard);

    std::string Describe() const override;
    std::vector<std::string> Files() const override { return {store_.Path()}; }
    void AddTo(SpektrelQcComparison* comparison) override;
    std::string IlluminantSet() const override;

    StandardsStore& Store() { return store_; }
    // The earlier verdicts of every standard the run used, for the trend chart.
    std::vector<QcHistorySeries> History(SpektrelQcComparison* comparison);

private:
    mutable StandardsStore store_;
    std::vector<std::string> names_;
};

// The verdicts of one qc run on their way into the library: gathered while
// the run computes, written in one transaction at its end.
class VerdictRecord {
public:
    VerdictRecord(StandardsStore& store, const std::string& batch);
    ~VerdictRecord();
    VerdictRecord(const VerdictRecord&) = delete;
    VerdictRecord& operator=(const VerdictRecord&) = delete;

    // One pair of the run; samples without a standard or a verdict are not recorded.
    void Add(SpektrelQcComparison* comparison, const SampleIdentity& sample, const SpektrelQcPair& pair,
             const double* values);
    // Writes the run; DataError saying that nothing was recorded otherwise.
    void Commit();
    std::size_t Count() const { return count_; }

private:
    StandardsStore& store_;
    spektrel_qc_recording* recording_ = nullptr;
    std::vector<std::string> columns_;
    std::size_t count_ = 0;
};

}  // namespace spektrel::cli

#endif
