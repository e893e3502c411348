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
    std::vector<std::string> Files() const override { return {store_->Path()}; }
    void AddTo(SpektrelQcComparison* comparison) override;
    std::string IlluminantSet() const override;
    // The verdicts recorded against each standard, with the de00 bound it has now.
    std::vector<QcHistorySeries> History(const std::vector<std::string>& standardIds) override;

    // The open library, shared with a record of the run's verdicts.
    const std::shared_ptr<StandardsStore>& Store() const { return store_; }

private:
    std::shared_ptr<StandardsStore> store_;
    std::vector<std::string> names_;
    SpektrelQcComparison* comparison_ = nullptr;  // the run's, once AddTo gave it the standards
};

// qc --record: the verdicts of one run on their way into the library,
// gathered while the run computes (in the library's temporary tables, not in
// memory) and written in one transaction once the results are out.
class VerdictRecord : public QcRecorder {
public:
    VerdictRecord(std::shared_ptr<StandardsStore> store, const std::string& batch);
    ~VerdictRecord() override;
    VerdictRecord(const VerdictRecord&) = delete;
    VerdictRecord& operator=(const VerdictRecord&) = delete;

    // One pair of the run; samples without a standard or a verdict (unmatched, error) are not recorded.
    void Take(const QcRecordedPair& pair) override;
    // Writes the run and says so; DataError saying that nothing was recorded otherwise.
    void Finish() override;

private:
    std::shared_ptr<StandardsStore> store_;
    std::string batch_;
    spektrel_qc_recording* recording_ = nullptr;
    std::size_t count_ = 0;
};

}  // namespace spektrel::cli

#endif
