// The standards library: standards read from spectra files or given as 36
// bands, kept with where they came from, their illuminants and tolerances,
// and the verdicts QC runs record against them.
#ifndef SPEKTREL_QC_STANDARDS_LIBRARY_H
#define SPEKTREL_QC_STANDARDS_LIBRARY_H

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "spektrel_readers.hpp"
#include "standards_database.h"

namespace spektrel::qc {

inline constexpr std::size_t kStandardBands = 36;

// One standard with all it carries.
struct StoredStandard {
    std::string name;
    std::array<float, kStandardBands> spectrum{};  // reflectance factors, 380..730 nm
    std::vector<double> nativeWavelengths;           // the file's own grid; empty when added as 36 bands
    std::vector<double> nativeValues;                // as written, parallel to the grid
    double nativeDivisor = 1.0;                      // written values / divisor = factors
    std::string sourceFile, sourceFormat, sourceId, sourceName;
    std::size_t sourceLine = 0;
    std::string addedAt;  // ISO 8601 UTC
    std::string illuminants;
    std::string tolerances;
    std::size_t verdictCount = 0;
};

// What a standard carries besides its spectrum, and how its file is read.
struct AddOptions {
    std::string illuminants;  // "" for D65/10
    std::string tolerances;
    std::optional<readers::Scale> scale;
    std::string colorSpecification;
    readers::ResampleOptions resample;  // how a file's grid is brought onto the 36 bands
    std::string source;  // one spectrum: where it came from
};

// What an addition did.
struct AddResult {
    std::vector<std::string> names;
    std::vector<std::string> warnings;  // the reader's
};

// One verdict of a QC run, as it is recorded.
struct RecordedVerdict {
    std::string standard;
    std::string sampleId, sampleName, sampleFile;
    std::string verdict;      // pass, warn or fail
    std::string failedBound;  // "" for none
    std::vector<std::pair<std::string, double>> values;
};

// The verdicts recorded against one standard, oldest first.
struct History {
    struct Entry {
        std::string time, batch, sampleId, sampleName, sampleFile, verdict, failedBound;
        std::vector<double> values;  // parallel to columns; NaN where absent
    };
    std::vector<std::string> columns;
    std::vector<Entry> entries;
};

class StandardsLibrary {
public:
    // See Database: the file is checked, created or migrated here.
    StandardsLibrary(const std::string& path, bool create, int busyTimeoutMs);

    const std::string& Path() const { return database_.Path(); }

    // Every sample of the file as a standard, all in one transaction or none.
    AddResult AddFile(const std::string& path, const AddOptions& options);
    // One standard from 36 reflectance factors.
    void AddSpectrum(const std::string& name, const float* spectrum, const AddOptions& options);
    // Removes a standard and its verdicts; NOT_FOUND when there is none of that name.
    void Remove(const std::string& name);

    // Every name, in byte order.
    std::vector<std::string> Names();
    // One standard; NOT_FOUND when there is none of that name.
    StoredStandard Get(const std::string& name);

    // The verdicts of one QC run on their way in. They wait in temporary
    // tables of this connection (a file of SQLite's own, not the library),
    // so that memory does not grow with the run and no lock on the library
    // is held while the run computes; CommitRun writes them in one short
    // transaction, NOT_FOUND (and nothing written) when a standard has gone
    // in the meantime. A run not committed is dropped.
    std::int64_t BeginRun();
    void AddToRun(std::int64_t run, const std::vector<RecordedVerdict>& verdicts);
    void CommitRun(std::int64_t run, const std::string& time, const std::string& batch);
    void DropRun(std::int64_t run) noexcept;
    History HistoryOf(const std::string& name);

private:
    void Insert(const StoredStandard& standard, const std::string& where);
    std::int64_t IdOf(const std::string& name);
    void ReadHistory(const std::string& name, History& history);

    Database database_;
    std::int64_t runs_ = 0;
};

// Every standard as one CGATS.17 file the readers read back as the same
// values: the files' own values and SPECTRAL_NORM when all standards share
// one grid and scale, else the 36 bands as factors.
std::string StandardsToCgats(const std::vector<StoredStandard>& standards, const std::string& description);

// The shortest text that reads back as the same number (std::to_chars), as
// the exports write values so that the readers read them back exactly.
std::string ShortestText(double value);
std::string ShortestText(float value);

// Every standard as one CxF3 document the readers read back as the same 36
// bands: reflectance factors on the files' own grid when all standards share
// one of even steps, else the 36 bands.
std::string StandardsToCxf3(const std::vector<StoredStandard>& standards, const std::string& description);

// The checks of what a caller gives a standard: a name (non-empty, valid
// UTF-8 without control characters, at most 4096 bytes), the illuminant and
// observer set, the texts; StandardsError INVALID naming the fault otherwise.
void CheckStandardName(const std::string& name);
std::string CheckIlluminantSet(const std::string& illuminants);
void CheckText(const std::string& text, const std::string& what);
// Tolerance expressions as a QC run reads them, against a checked illuminant set.
void CheckTolerances(const std::string& tolerances, const std::string& illuminants);
void CheckVerdict(const RecordedVerdict& verdict);

}  // namespace spektrel::qc

#endif
