/*
 * Compares samples with standards, judges each pair against tolerances and writes the verdicts
 * with statistics and counts. The callback at the end checks which options go together, then
 * builds a source of standards, either a file or a library, and optionally a recorder of verdicts.
 * The run opens one comparison, lets the source add its standards, closes that set, and then sends
 * the samples through in runs. A single closure handles each run for spectra and CIELAB colours
 * alike, filling the table, the recorder and the HTML report. Statistics and counts are asked for
 * only after the last sample, and the exit status is derived from them.
 */
#include "commands/qc_command.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "commands/commands.h"
#include "commands/standards_qc.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/illuminants.h"
#include "common/text.h"
#include "io/file_io.h"
#include "spektrel.h"
#include "spektrel_readers.hpp"

namespace spektrel::cli {

// ===========================================================================
// Standards from a file
// ===========================================================================

FileStandards::FileStandards(std::string path, SpectraOptions input)
    : path_(std::move(path)), input_(std::move(input)) {}

std::string FileStandards::Describe() const { return path_ == "-" ? "standard input" : path_; }

namespace {

// A file of CIELAB colours in runs of at most kChunkSamples: the identities and L*, a*, b* of each;
// false at the end. The reader's warnings go to the diagnostics as they come.
bool NextLabRun(readers::LabReader& reader, std::size_t& warningsShown, std::vector<SampleIdentity>& identities,
                std::vector<double>& labs) {
    // Both vectors are emptied first, so the caller can pass the same ones each time, and they are
    // empty when the function returns false.
    identities.clear();
    labs.clear();
    readers::LabSample sample;
    try {
        // The size is tested before Next is called; the other way round, a full run would read one
        // more sample and lose it.
        while (identities.size() < kChunkSamples && reader.Next(sample)) {
            identities.push_back({reader.Name(), sample.id, sample.name, "line " + std::to_string(sample.line)});
            // Three numbers go in for each identity, so the colour of identities[i] starts at
            // labs[3 * i].
            labs.insert(labs.end(), sample.lab, sample.lab + 3);
        }
    } catch (const readers::ReadError& error) {
        throw DataError(error.what());
    }
    // The count lives with the caller, so each warning is passed on once over all runs of a file:
    // with 2 shown and 3 held by the reader, only the one at index 2 is reported.
    for (; warningsShown < reader.Warnings().size(); ++warningsShown) diagnostics().Warn(reader.Warnings()[warningsShown]);
    // A run that ends exactly with the file still returns true; the next call then finds nothing
    // and returns false.
    return !identities.empty();
}

// Opens a file of CIELAB colours, a reader fault as a DataError.
readers::LabReader OpenLabReader(const std::string& path) {
    try {
        return readers::LabReader(path);
    } catch (const readers::ReadError& error) {
        throw DataError(error.what());
    }
}

}  // namespace

// Every standard of the file, handed over in one call so that duplicate ids are seen across the file:
// spectra through the readers, or CIELAB colours (which then have no spectrum).
void FileStandards::AddTo(SpektrelQcComparison* comparison) {
    std::vector<SampleIdentity> identities;
    std::vector<double> spectra;
    std::vector<double> labs;
    std::string name;
    // Decided once for the whole file, so only one of labs and spectra is ever filled.
    const bool lab = readers::LabReader::Holds(path_);
    if (lab) {
        readers::LabReader reader = OpenLabReader(path_);
        name = reader.Name();
        std::size_t warningsShown = 0;
        std::vector<SampleIdentity> run;
        std::vector<double> runLabs;
        while (NextLabRun(reader, warningsShown, run, runLabs)) {
            identities.insert(identities.end(), run.begin(), run.end());
            labs.insert(labs.end(), runLabs.begin(), runLabs.end());
        }
    } else {
        SpectraFile file(path_, SpectrumKind::Reflectance, input_);
        name = file.Name();
        SpectraChunk chunk;
        while (file.Next(chunk)) {
            for (std::size_t s = 0; s < chunk.Size(); ++s) {
                identities.push_back(chunk.samples[s]);
                // Copied out of the chunk, because the next call of Next fills the same chunk
                // again.
                spectra.insert(spectra.end(), chunk.Values(s), chunk.Values(s) + SPEKTREL_SPECTRUM_BANDS);
            }
        }
    }
    // A file without a single standard is an error here and does not reach the comparison.
    if (identities.empty()) throw DataError(name + ": holds no " + (lab ? "colour" : "spectrum") + " for a standard");
    std::vector<std::string> wheres;
    wheres.reserve(identities.size());
    // All texts are in place before the first c_str() below is taken. Adding strings while
    // pointers are being collected could move them and leave earlier pointers dangling.
    for (const SampleIdentity& identity : identities) wheres.push_back(SampleWhere(identity));
    // The items own nothing: their pointers lead into identities, spectra and wheres, which must
    // stay unchanged until spektrel_qc_add_standards returns. The vector zeroes new items, so a
    // CIELAB standard keeps a null spectrum.
    std::vector<SpektrelQcItem> items(identities.size());
    for (std::size_t i = 0; i < identities.size(); ++i) {
        items[i].id = identities[i].id.c_str();
        items[i].name = identities[i].name.c_str();
        if (lab) {
            for (std::size_t k = 0; k < 3; ++k) items[i].lab[k] = labs[3 * i + k];
        } else {
            // Spectra lie end to end: with 36 bands, the one at index 2 starts at value 72.
            items[i].spectrum = spectra.data() + i * SPEKTREL_SPECTRUM_BANDS;
        }
        items[i].where = wheres[i].c_str();
    }
    const int32_t status = spektrel_qc_add_standards(comparison, items.data(), static_cast<int64_t>(items.size()));
    if (status != SPEKTREL_QC_OK) ThrowQcError(status, spektrel_qc_last_error(comparison));
}

// Does not return: a usage status becomes a UsageError and every other status a DataError. Callers
// rely on this and carry on after the call as if the status had been good.
void ThrowQcError(int32_t status, const std::string& message) {
    if (status == SPEKTREL_QC_ERR_USAGE) throw UsageError(message);
    throw DataError(message);
}

namespace {

// ===========================================================================
// The command
// ===========================================================================

constexpr int kExitSomeFail = 5;

// Filled by the parser through references taken in RegisterQcCommand, except colorimetryGiven,
// which the command's callback sets before RunQc.
struct QcCommandOptions {
    OutputOptions output;
    ColorimetryOptions colorimetry;
    InputOptions input;
    std::string standards;
    std::vector<std::string> samples;
    std::string standard;
    std::vector<std::string> tolerances;
    std::string also;
    std::string columns;
    // 0 means no warn zone; otherwise RunQc accepts fractions above 0 up to and including 1.
    double warn = 0.0;
    bool allowUnmatched = false;
    DeltaEFactorOptions factors;
    int threads = 0;
    // The standards library: --library instead of --standards, --record and its --batch.
    LibraryOptions library;
    bool record = false;
    std::string batch;
    // Kept apart from the values, because a default illuminant looks the same as one that was
    // typed, and only a typed one overrides what the standards carry.
    bool colorimetryGiven = false;  // --illuminant or --observer on the command line
};

// The verdict with what qualifies it: "pass", "fail (black sample)".
std::string VerdictText(const SpektrelQcPair& pair) {
    return spektrel_qc_verdict_name(pair.verdict);
}

// Why a verdict deserves a second look; empty when it does not.
std::string PairNote(const SpektrelQcPair& pair) {
    // Several reasons can hold at once and are joined: a black sample that was found by its name
    // gives the black sample text, then "; matched by name".
    std::vector<std::string> notes;
    if (pair.flags & SPEKTREL_QC_FLAG_BLACK_SAMPLE)
        notes.push_back("black sample: L* 0 or below, chroma and hue taken as 0");
    if (pair.flags & SPEKTREL_QC_FLAG_BLACK_STANDARD)
        notes.push_back("black standard: L* 0 or below, chroma and hue taken as 0");
    if (pair.flags & SPEKTREL_QC_FLAG_NO_TOLERANCE) notes.push_back("no tolerance");
    // An id match is the expected one; a name match is worth a look (an id missing or mistyped).
    if (pair.matchedBy == SPEKTREL_QC_MATCH_NAME) notes.push_back("matched by name");
    if (pair.message != nullptr) notes.push_back(pair.message);
    return Join(notes, "; ");
}

// The open comparison, closed on every way out.
struct ComparisonHandle {
    SpektrelQcComparison* comparison = nullptr;
    ~ComparisonHandle() { spektrel_qc_close(comparison); }
};

// One run: the options checked, the standards of `source`, every sample
// file compared and written; `recorder` (may be null) takes every verdict.
int RunQc(const QcCommandOptions& options, std::unique_ptr<StandardsSource> source, QcRecorder* recorder) {
    // Everything the command line says is checked before any file is read.
    const bool html = EqualsIgnoreCase(Trim(options.output.format), "html");
    // The HTML report is not one of the table formats. Table only fills the variable in that case,
    // since no ResultOutput is made for html.
    const OutputFormat format = html ? OutputFormat::Table : ParseOutputFormat(options.output.format);
    std::vector<std::string> inputs = options.samples;
    // The files behind the standards count as inputs too, so the output check covers a standards
    // file as well as the samples.
    for (const std::string& file : source->Files()) inputs.push_back(file);
    inputs.push_back(options.colorimetry.userIlluminantFile);
    RefuseOutputOverInputs(options.output.output, inputs);
    const DeltaEFactorSet factors = ResolveDeltaEFactors(options.factors);
    const DeltaEFactors& cmc = factors.cmc;
    const DeltaEFactors& cie94 = factors.cie94;
    const DeltaEFactors& ciede2000 = factors.ciede2000;
    const Colorimetry colorimetry = ResolveColorimetry(options.colorimetry);
    const SpectraOptions input = ResolveInput(options.input);
    const Threads threads = ResolveThreads(options.threads);

    // Names and ids run parallel, and index 0 is the main illuminant, the one named in the title.
    // D65 with --also A,F11 gives D65, A, F11.
    std::vector<std::string> illuminantNames{IlluminantName(colorimetry.illuminant)};
    std::vector<int32_t> illuminantIds{colorimetry.illuminant};
    for (const std::string& name : Split(options.also, ',')) {
        // Empty entries, as in "A,,F11", are passed over.
        if (Trim(name).empty()) continue;
        const int32_t id = IlluminantByName(Trim(name));
        // USER is accepted as a further illuminant if it is already the main one or if a file for
        // it was given.
        if (id == SPEKTREL_ILLUMINANT_USER && colorimetry.illuminant != SPEKTREL_ILLUMINANT_USER &&
            colorimetry.userIlluminantFile.empty()) {
            throw UsageError("--also USER needs --user-illuminant FILE");
        }
        illuminantNames.push_back(IlluminantName(id));
        illuminantIds.push_back(id);
    }
    // Without illuminants on the command line, those the standards carry.
    int32_t observer = colorimetry.observer;
    // One of --illuminant, --observer or --also on the command line is enough to leave the
    // standards' own set unused.
    if (!options.colorimetryGiven && options.also.empty()) {
        std::vector<std::string> names;
        std::vector<int32_t> ids;
        std::vector<int32_t> observers;
        for (const std::string& item : Split(source->IlluminantSet(), ',')) {
            // An entry has the form name/degrees: "D50/2" gives the illuminant D50 and the 2
            // degree observer. Entries without a slash are skipped.
            const std::size_t slash = item.find('/');
            if (slash == std::string::npos) continue;
            try {
                ids.push_back(IlluminantByName(item.substr(0, slash)));
            } catch (const UsageError& error) {
                // The unknown name comes from the standards and not from the command line, so the
                // usage error is turned into a data error that names their source.
                throw DataError(source->Describe() + ": the standards carry an illuminant this tool does not know (" +
                                error.what() + "); give the illuminants with --illuminant and --also");
            }
            names.push_back(IlluminantName(ids.back()));
            observers.push_back(ObserverByDegrees(item.substr(slash + 1)));
        }
        // A comparison has a single observer. "D50/2,A/2" is therefore taken over as a whole,
        // while "D50/2,A/10" or an empty set leaves the illuminants and observer resolved from the
        // options.
        bool oneObserver = !observers.empty();
        for (int32_t each : observers) oneObserver = oneObserver && each == observers.front();
        if (oneObserver) {
            illuminantNames = names;
            illuminantIds = ids;
            observer = observers.front();
        }
    }
    std::vector<SpektrelQcIlluminant> illuminants;
    // The pointers lead into illuminantNames, so this has to follow the possible replacement
    // above, and the names must not change from here on.
    for (std::size_t i = 0; i < illuminantIds.size(); ++i)
        illuminants.push_back({illuminantIds[i], illuminantNames[i].c_str()});
    // Repeated options become one text, such as "de00<=1.0; dl=-0.8..0.8".
    const std::string tolerances = Join(options.tolerances, "; ");

    SpektrelQcOptions qc;
    spektrel_qc_default_options(&qc);
    qc.illuminants = illuminants.data();
    qc.illuminantCount = static_cast<int32_t>(illuminants.size());
    qc.observer = observer;
    // A null pointer stands for an option that was not given, here and for the columns and the
    // standard's id.
    qc.tolerances = tolerances.empty() ? nullptr : tolerances.c_str();
    qc.warn = options.warn;
    qc.columns = options.columns.empty() ? nullptr : options.columns.c_str();
    qc.cmc[0] = cmc.kL;
    qc.cmc[1] = cmc.kC;
    qc.cie94[0] = cie94.kL;
    qc.cie94[1] = cie94.kC;
    qc.cie94[2] = cie94.kH;
    qc.ciede2000[0] = ciede2000.kL;
    qc.ciede2000[1] = ciede2000.kC;
    qc.ciede2000[2] = ciede2000.kH;
    qc.standardId = options.standard.empty() ? nullptr : options.standard.c_str();
    qc.threads = static_cast<int32_t>(threads.count);
    // Written as a negated range so that NaN is refused too: it differs from 0, and both of its
    // comparisons are false. 0 itself passes as "no warn zone".
    if (options.warn != 0.0 && !(options.warn > 0.0 && options.warn <= 1.0)) {
        throw UsageError("--warn " + readers::ShortNumber(options.warn) + ": give the warn zone as a fraction of each bound, above 0 and at most 1 (0.8)");
    }
    // Declared after the strings and the illuminants that qc points to, so it is destroyed before
    // them and the comparison is closed while they still exist.
    ComparisonHandle handle;
    int32_t status = SPEKTREL_QC_OK;
    handle.comparison = spektrel_qc_open(&qc, &status);
    // There is no comparison to ask when opening fails, so the message is fetched with a null
    // pointer.
    if (handle.comparison == nullptr) ThrowQcError(status, spektrel_qc_last_error(nullptr));
    SpektrelQcComparison* comparison = handle.comparison;

    // Stays empty for html, which is written in one piece at the end. For the other formats it
    // receives the rows after each run of samples.
    std::optional<ResultOutput> output;
    if (!html) output.emplace(format, options.output.output);
    // Done before the standards and samples are handed over, so that a user illuminant is in place
    // when their colours are needed.
    RegisterUserIlluminantIfNeeded(colorimetry, input);
    source->AddTo(comparison);
    // The set of standards is closed before the overridden tolerances and the columns are asked
    // for and before the first sample is compared.
    status = spektrel_qc_finish_standards(comparison);
    if (status != SPEKTREL_QC_OK) ThrowQcError(status, spektrel_qc_last_error(comparison));
    if (const int64_t overridden = spektrel_qc_standards_overridden(comparison); overridden > 0) {
        diagnostics().Note("the tolerances of the command line replace the own tolerances of " +
                           std::to_string(overridden) + " standard" + (overridden == 1 ? "" : "s"));
    }

    // The table: sample, standard, the sample's CIELAB, every column, the verdict.
    const int32_t columnCount = spektrel_qc_column_count(comparison);
    ResultTable table;
    table.title = "Quality control against " + source->Describe() + " (" + illuminantNames[0] + "/" +
                  ObserverDegrees(observer) + "°)";
    std::string also;
    // Starts at 1 to leave out the main illuminant; the comma goes only before later names, giving
    // "A,F11".
    for (std::size_t i = 1; i < illuminantNames.size(); ++i) also += (also.empty() ? "" : ",") + illuminantNames[i];
    table.keywords.emplace_back("ILLUMINANT", illuminantNames[0]);
    if (!also.empty()) table.keywords.emplace_back("ALSO_ILLUMINANTS", also);
    table.keywords.emplace_back("OBSERVER", ObserverDegrees(observer) + " degree");
    table.keywords.emplace_back("TOLERANCES", tolerances.empty() ? "the standards' own" : tolerances);
    if (options.warn > 0.0) table.keywords.emplace_back("WARN_FRACTION", readers::ShortNumber(options.warn));
    table.keywords.emplace_back("CMC_FACTORS", DeltaEFactorText(cmc, 2));
    table.keywords.emplace_back("CIE94_FACTORS", DeltaEFactorText(cie94, 3));
    table.keywords.emplace_back("CIEDE2000_FACTORS", DeltaEFactorText(ciede2000, 3));
    const SampleColumns sampleColumns = AddSampleColumns(table, options.samples.size() > 1);
    // The column after this one must be the standard's name: rows are filled through
    // standardColumn + 1. In the same way L*, a* and b* must stay adjacent, as they are reached
    // through labColumn + k.
    const std::size_t standardColumn = table.AddColumn("STANDARD_ID", "Standard", false);
    table.AddColumn("STANDARD_NAME", "Standard name", false);
    const std::size_t labColumn = table.AddColumn("LAB_L", "L*");
    table.AddColumn("LAB_A", "a*");
    table.AddColumn("LAB_B", "b*");
    // The index the next column will get. Column c of the comparison is then table column
    // firstValue + c, which holds only while nothing is inserted between here and the loop.
    const std::size_t firstValue = table.columns.size();
    QcReport report;
    for (int32_t c = 0; c < columnCount; ++c) {
        table.AddColumn(spektrel_qc_column_name(comparison, c), spektrel_qc_column_heading(comparison, c));
        report.columns.push_back({spektrel_qc_column_name(comparison, c), spektrel_qc_column_heading(comparison, c)});
    }
    const std::size_t verdictColumn = table.AddColumn("VERDICT", "Verdict", false);
    const std::size_t boundColumn = table.AddColumn("FAILED_BOUND", "Bound", false);
    const std::size_t noteColumn = table.AddColumn("NOTE", "Note", false);


    // Which total the report draws as the tolerance contour: de00, else a CMC column.
    std::string contourColumn = "de00";
    for (int32_t c = 0; c < columnCount; ++c) {
        const std::string name = spektrel_qc_column_name(comparison, c);
        // The first CMC column replaces de00 only if no standard has a de00 limit; after that the
        // second condition stops further changes. With 'cmc(2:1)<=1.2' as the only tolerance, the
        // contour is drawn for the cmc(2:1) column.
        if (name.rfind("cmc(", 0) == 0 && contourColumn == "de00") {
            double unused = 0.0;
            bool de00Bound = false;
            for (int64_t s = 0; s < spektrel_qc_standard_count(comparison) && !de00Bound; ++s)
                de00Bound = spektrel_qc_standard_limit(comparison, s, "de00", &unused) == 1;
            if (!de00Bound) contourColumn = name;
        }
    }

    // These buffers outlive a single run and are refilled by each one. Whatever must last longer,
    // such as unmatched or the pairs of the report, has to hold copies.
    std::vector<SpektrelQcItem> items;
    std::vector<SpektrelQcPair> pairs;
    std::vector<double> values, spectra;
    std::vector<std::string> wheres;
    std::vector<std::string> unmatched;
    // One run of samples: 36 reflectance factors each, or (spectraValues null) L*, a*, b* each in labValues.
    const auto comparePairs = [&](const std::vector<SampleIdentity>& samples, const float* spectraValues,
                                  const double* labValues) {
        const std::size_t n = samples.size();
        // The samples arrive as float, while the items point to double, so the whole run is
        // converted into a buffer of its own.
        if (spectraValues != nullptr) spectra.assign(spectraValues, spectraValues + n * SPEKTREL_SPECTRUM_BANDS);
        wheres.clear();
        // Resets every item, so that a CIELAB run following a spectra run has null spectra and no
        // pointers left from before.
        items.assign(n, SpektrelQcItem{});
        // A loop of its own for the same reason as with the standards: the strings must have
        // stopped moving before their c_str() is stored.
        for (std::size_t s = 0; s < n; ++s) wheres.push_back(SampleWhere(samples[s]));
        for (std::size_t s = 0; s < n; ++s) {
            items[s].id = samples[s].id.c_str();
            items[s].name = samples[s].name.c_str();
            if (spectraValues != nullptr) {
                items[s].spectrum = spectra.data() + s * SPEKTREL_SPECTRUM_BANDS;
            } else {
                for (std::size_t k = 0; k < 3; ++k) items[s].lab[k] = labValues[3 * s + k];
            }
            items[s].where = wheres[s].c_str();
        }
        pairs.assign(n, SpektrelQcPair{});
        // NaN marks a value the comparison did not give. The row of sample s starts at s *
        // columnCount: with 5 columns, the sample at index 2 starts at 10.
        values.assign(n * static_cast<std::size_t>(columnCount), NAN);
        const int32_t result = spektrel_qc_compare(comparison, items.data(), static_cast<int64_t>(n), pairs.data(),
                                                   values.data());
        if (result != SPEKTREL_QC_OK) ThrowQcError(result, spektrel_qc_last_error(comparison));
        for (std::size_t s = 0; s < n; ++s) {
            const SpektrelQcPair& pair = pairs[s];
            const std::size_t row = table.AddRow();
            SetSampleCells(table, sampleColumns, row, samples[s]);
            const char* standardId = "";
            const char* standardName = "";
            // NaN until a standard fills it in; the contour below tests for this.
            double standardLab[3] = {NAN, NAN, NAN};
            const double* standardSpectrum = nullptr;
            // A negative index means that no standard was found. The id and name then stay empty
            // texts, which the recorder and the report also receive.
            if (pair.standard >= 0) {
                spektrel_qc_standard(comparison, pair.standard, 0, &standardId, &standardName, standardLab,
                                     &standardSpectrum);
                table.SetText(row, standardColumn, standardId);
                table.SetText(row, standardColumn + 1, standardName);
            }
            // An error in one sample does not stop the run: it is reported, its row is still
            // written, and the exit status takes it into account at the end.
            if (pair.verdict == SPEKTREL_QC_ERROR) diagnostics().SampleError(pair.message);
            if (pair.verdict == SPEKTREL_QC_UNMATCHED) unmatched.push_back(wheres[s]);
            if (pair.flags & SPEKTREL_QC_FLAG_BLACK_SAMPLE) {
                diagnostics().Warn(wheres[s] + ": a black sample (L* 0 or below): chroma and hue count as 0, so CMC and CIE94 jump");
            }
            if (pair.flags & SPEKTREL_QC_FLAG_BLACK_STANDARD) {
                diagnostics().Warn(wheres[s] + ": its standard " + Quoted(standardId) +
                                   " is black (L* 0 or below): chroma and hue count as 0, so CMC and CIE94 jump");
            }
            // L* speaks for all three values: if it is NaN, the sample's CIELAB cells stay empty.
            if (!std::isnan(pair.lab[0])) {
                for (std::size_t k = 0; k < 3; ++k) table.SetNumber(row, labColumn + k, static_cast<float>(pair.lab[k]));
            }
            const double* row_values = values.data() + s * static_cast<std::size_t>(columnCount);
            for (int32_t c = 0; c < columnCount; ++c) {
                // Only the table narrows to float and leaves NaN cells empty. The recorder and the
                // report below take the doubles from row_values, NaN included.
                if (!std::isnan(row_values[c])) table.SetNumber(row, firstValue + static_cast<std::size_t>(c), static_cast<float>(row_values[c]));
            }
            table.SetText(row, verdictColumn, VerdictText(pair));
            if (pair.bound != nullptr) table.SetText(row, boundColumn, pair.bound);
            const std::string note = PairNote(pair);
            if (!note.empty()) table.SetText(row, noteColumn, note);
            // Null unless --record was given.
            if (recorder != nullptr) {
                QcRecordedPair recorded;
                recorded.sample = samples[s];
                recorded.standardId = standardId;
                recorded.standardName = standardName;
                recorded.verdict = VerdictText(pair);
                recorded.bound = pair.bound != nullptr ? pair.bound : "";
                for (int32_t c = 0; c < columnCount; ++c)
                    recorded.values.emplace_back(report.columns[static_cast<std::size_t>(c)].name, row_values[c]);
                recorder->Take(recorded);
            }
            if (html) {
                QcReportPair shown;
                shown.sample = samples[s];
                shown.standardId = standardId;
                shown.standardName = standardName;
                shown.verdict = pair.verdict;
                shown.flags = pair.flags;
                shown.bound = pair.bound != nullptr ? pair.bound : "";
                shown.note = note;
                shown.values.assign(row_values, row_values + columnCount);
                shown.sampleLab = {pair.lab[0], pair.lab[1], pair.lab[2]};
                shown.standardLab = {standardLab[0], standardLab[1], standardLab[2]};
                // The curves and their difference need both spectra: a pair with a CIELAB side has none.
                if (items[s].spectrum != nullptr && standardSpectrum != nullptr) {
                    // Copied, because the sample's spectrum lies in the buffer that the next run
                    // overwrites.
                    shown.sampleSpectrum.assign(items[s].spectrum, items[s].spectrum + SPEKTREL_SPECTRUM_BANDS);
                    shown.standardSpectrum.assign(standardSpectrum, standardSpectrum + SPEKTREL_SPECTRUM_BANDS);
                }
                double limit = 0.0;
                // A contour needs a standard with a known colour and a limit above 0 in the chosen
                // column; otherwise the pair is shown without one.
                if (pair.standard >= 0 && !std::isnan(standardLab[0]) &&
                    spektrel_qc_standard_limit(comparison, pair.standard, contourColumn.c_str(), &limit) == 1 &&
                    limit > 0.0) {
                    constexpr int kPoints = 72;
                    // Each point takes two numbers: point p is at 2 * p and 2 * p + 1, so the last
                    // one, 71, uses 142 and 143 of the 144.
                    std::vector<double> ab(2 * kPoints);
                    if (spektrel_qc_tolerance_contour(comparison, contourColumn.c_str(), standardLab, limit, kPoints,
                                                      ab.data()) == SPEKTREL_QC_OK) {
                        for (int p = 0; p < kPoints; ++p) shown.contour.push_back({ab[2 * p], ab[2 * p + 1]});
                        shown.contourColumn = contourColumn;
                        shown.contourLimit = limit;
                    }
                }
                // One limit gives a range on both sides of the standard: 0.8 becomes -0.8 to 0.8.
                // The variable still holds the contour's limit at this point and is read only if
                // the call returns 1.
                if (pair.standard >= 0 && spektrel_qc_standard_limit(comparison, pair.standard, "dl", &limit) == 1) {
                    shown.lightnessRange = {-limit, limit};
                }
                report.pairs.push_back(std::move(shown));
            }
        }
        // For html the rows are dropped after each run, since report.pairs already has what is
        // shown. The title and keywords stay in the table for the report at the end.
        if (output) output->TakeRows(table);
        else table.rows.clear(), table.rowGroups.clear();
    };

    for (const std::string& path : options.samples) {
        // Decided for each file, so spectra files and CIELAB files can be mixed among the samples.
        if (readers::LabReader::Holds(path)) {
            readers::LabReader reader = OpenLabReader(path);
            // Starts at 0 for each file, because each has its own reader with its own list of
            // warnings.
            std::size_t warningsShown = 0;
            std::vector<SampleIdentity> run;
            std::vector<double> labs;
            while (NextLabRun(reader, warningsShown, run, labs)) comparePairs(run, nullptr, labs.data());
            continue;
        }
        SpectraFile file(path, SpectrumKind::Reflectance, input);
        ForEachChunk(file, [&](const SpectraChunk& chunk) { comparePairs(chunk.samples, chunk.values.data(), nullptr); });
    }

    // What went unused or unmatched, by name.
    std::vector<std::string> unused;
    TrailingTable unusedTable{"unused_standards", {}, false};
    unusedTable.table.title = "Standards without a sample";
    unusedTable.table.AddColumn("STANDARD_ID", "Standard", false);
    unusedTable.table.AddColumn("STANDARD_NAME", "Standard name", false);
    for (int64_t s = 0; s < spektrel_qc_standard_count(comparison); ++s) {
        // The use counts are final only now, after the last sample file.
        if (spektrel_qc_standard_uses(comparison, s) > 0) continue;
        const char* id = "";
        const char* name = "";
        spektrel_qc_standard(comparison, s, 0, &id, &name, nullptr, nullptr);
        // The name is added only if it says more than the id: "P1" with the name "Cyan" gives "P1
        // (Cyan)", while a name equal to the id or empty gives just "P1".
        unused.push_back(*name != '\0' && std::string(name) != id ? std::string(id) + " (" + name + ")" : std::string(id));
        const std::size_t row = unusedTable.table.AddRow();
        unusedTable.table.SetText(row, 0, id);
        unusedTable.table.SetText(row, 1, name);
    }
    if (!unmatched.empty()) {
        const std::string message = std::to_string(unmatched.size()) + " sample" + (unmatched.size() == 1 ? "" : "s") +
                                    " without a standard: " + Join(unmatched, "; ");
        // --allow-unmatched changes two things: the message here becomes a note, and the exit
        // status below no longer depends on unmatched samples.
        if (options.allowUnmatched) diagnostics().Note(message);
        else diagnostics().Warn(message + " (--allow-unmatched accepts them)");
    }
    if (!unused.empty()) {
        diagnostics().Note(std::to_string(unused.size()) + " standard" + (unused.size() == 1 ? "" : "s") +
                           " without a sample: " + Join(unused, ", "));
    }

    // Statistics per column, then the counts.
    SpektrelQcCounts counts{};
    spektrel_qc_counts(comparison, &counts);
    TrailingTable statistics{"statistics", {}, false};
    statistics.table.title = "Statistics";
    const std::size_t nameColumn = statistics.table.AddColumn("COLUMN", "Column", false);
    // The keys, the headings and the numbers array below are matched by position. A new statistic
    // has to go into the same place in all three, and the two loops to 11 and the k < 4 test for
    // the leading counts have to follow.
    const char* statisticKeys[] = {"COUNT", "PASSES", "WARNS", "FAILS", "MEAN", "MEDIAN", "STDDEV", "MIN", "MAX", "P90", "P95"};
    const char* statisticHeadings[] = {"n", "pass", "warn", "fail", "mean", "median", "s.d.", "min", "max", "90 %", "95 %"};
    for (std::size_t k = 0; k < 11; ++k) statistics.table.AddColumn(statisticKeys[k], statisticHeadings[k], true, k < 4 ? 0 : 2);
    for (int32_t c = 0; c < columnCount; ++c) {
        SpektrelQcStatistics stats{};
        spektrel_qc_statistics(comparison, c, &stats);
        report.statistics.push_back(stats);
        const std::size_t row = statistics.table.AddRow();
        statistics.table.SetText(row, nameColumn, spektrel_qc_column_name(comparison, c));
        const double numbers[] = {static_cast<double>(stats.count), static_cast<double>(stats.passes),
                                  static_cast<double>(stats.warns), static_cast<double>(stats.fails), stats.mean,
                                  stats.median, stats.stddev, stats.minimum, stats.maximum, stats.p90, stats.p95};
        for (std::size_t k = 0; k < 11; ++k) {
            // A statistic that is NaN leaves its cell empty.
            if (!std::isnan(numbers[k])) statistics.table.SetNumber(row, nameColumn + 1 + k, static_cast<float>(numbers[k]));
        }
    }
    TrailingTable countTable{"counts", {}, true};
    countTable.table.title = "Counts";
    const char* countKeys[] = {"SAMPLES", "PASS", "WARN", "FAIL", "UNMATCHED", "ERRORS", "BLACK", "UNUSED_STANDARDS"};
    // Matched with countKeys by position; the last count comes from the list gathered above and
    // not from the comparison.
    const int64_t countValues[] = {counts.samples, counts.passes, counts.warns, counts.fails, counts.unmatched,
                                   counts.errors, counts.black, static_cast<int64_t>(unused.size())};
    const std::size_t countRow = countTable.table.AddRow();
    // The single row exists before its columns; each pass adds column k and then fills cell k, so
    // the loop index serves as the column index.
    for (std::size_t k = 0; k < 8; ++k) {
        countTable.table.AddColumn(countKeys[k], countKeys[k], true, 0);
        countTable.table.SetNumber(countRow, k, static_cast<float>(countValues[k]));
    }
    table.trailing.push_back(std::move(statistics));
    table.trailing.push_back(std::move(countTable));
    // Moved from here, so nothing may use unusedTable afterwards. The table is left out when every
    // standard had a sample.
    if (!unused.empty()) table.trailing.push_back(std::move(unusedTable));

    if (html) {
        // Title and settings are taken from the table, so the HTML report states the same
        // conditions as the other formats.
        report.title = table.title;
        report.settings = table.keywords;
        report.counts = counts;
        report.unmatchedSamples = unmatched;
        report.unusedStandards = unused;
        std::vector<std::string> used;
        // The history is requested only for standards that a sample was compared with in this run.
        for (int64_t s = 0; s < spektrel_qc_standard_count(comparison); ++s) {
            const char* id = "";
            spektrel_qc_standard(comparison, s, 0, &id, nullptr, nullptr, nullptr);
            if (spektrel_qc_standard_uses(comparison, s) > 0) used.emplace_back(id);
        }
        report.history = source->History(used);
        FinishRunWithText(options.output.output, QcHtmlReport(report));
    } else {
        output->Finish(table);
    }
    // Comes after the results have been written: if the output throws, the run ends before this
    // line and the recorder is never told to finish.
    if (recorder != nullptr) recorder->Finish();
    diagnostics().FinishSampleErrors();
    // The order sets the precedence. A run with one failed sample and one without a standard
    // returns kExitDataError, unless --allow-unmatched is given; then the failure counts and the
    // status is 5.
    if (diagnostics().HadSampleErrors()) return kExitDataError;
    if (!unmatched.empty() && !options.allowUnmatched) return kExitDataError;
    return counts.fails > 0 ? kExitSomeFail : kExitSuccess;
}

}  // namespace

// spektrel qc. The standards come from --standards FILE, or from a
// standards library (--library DB, standards_qc.h), which also records the
// verdicts (--record), through StandardsSource and QcRecorder of qc_command.h.
RegisteredCommand RegisterQcCommand(CLI::App& app) {
    // The parser writes into this object through references after this function has returned, and
    // the callback's copy of the shared pointer keeps it alive until then.
    auto options = std::make_shared<QcCommandOptions>();
    CLI::App* command = app.add_subcommand("qc", "Samples against their standards: differences, tolerances, verdicts, statistics");
    command->add_option("--standards", options->standards, "Standards: a spectra file (one spectrum: the standard of every sample)");
    AddLibraryOptions(*command, options->library);
    // Rewords an option that AddLibraryOptions has just added, so it must follow that call. The
    // --format text below depends on AddSpectraRunOptions in the same way.
    command->get_option("--library")->description("Standards: those of a standards library (spektrel standards), with their own tolerances and illuminants");
    command->add_flag("--record", options->record, "Keep every verdict in the standards library of --library (spektrel standards history)");
    command->add_option("--batch", options->batch, "The batch label --record keeps with the verdicts");
    command->add_option("samples", options->samples, "Samples: spectra files ('-' for standard input)")->required();
    command->add_option("--standard", options->standard, "Compare every sample with the standard of this id (or name)");
    command->add_option("--tolerance", options->tolerances,
                        "Bounds such as 'de00<=1.0', 'cmc(2:1)<=1.2', 'dl=-0.8..0.8', 'de00@A<=2.0' (repeatable; "
                        "they replace the standards' own)");
    command->add_option("--warn", options->warn,
                        "Warn zone: a pass beyond this fraction of a bound is 'warn', e.g. 0.8; without --warn no pass is 'warn'")
        ->type_name("FRACTION");
    command->add_option("--also", options->also, "More illuminants, comma separated (A,F11): their ΔE00 and metamerism index");
    command->add_option("--columns", options->columns,
                        "Columns, comma separated (de, cmc, de94, de00, dl, da, db, dc, dh, dl00, dc00, dh00, mi@ILL; "
                        "NAME@ILL); '+dl00,dc00,dh00' adds to the default list");
    command->add_flag("--allow-unmatched", options->allowUnmatched, "Samples without a standard do not make the exit status 1");
    AddDeltaEFactorOptions(*command, options->factors);
    AddSpectraRunOptions(*command, options->colorimetry, options->input, options->threads, options->output);
    command->get_option("--format")->description("Output format: table, csv, json, cgats or html (a report for the browser)");
    command->footer("Exit status 5: the results were written, and at least one sample failed its tolerances.");
    return {command, [options, command] {
                diagnostics().SetQuiet(options->output.quiet);
                // Resolved here for the standards file; RunQc resolves the same options again for
                // the samples.
                const SpectraOptions input = ResolveInput(options->input);
                // Counts the occurrences on the command line, which the stored values cannot show.
                options->colorimetryGiven = command->count("--illuminant") + command->count("--observer") > 0;
                // The two tests are equal when both options are missing and also when both are
                // given, so one comparison refuses either case.
                if (options->standards.empty() == options->library.path.empty()) {
                    throw UsageError("qc: give the standards as --standards FILE or --library DB (one of them)");
                }
                if (options->record && options->library.path.empty()) {
                    throw UsageError("--record keeps verdicts in a standards library: give it with --library DB");
                }
                if (!options->batch.empty() && !options->record) throw UsageError("--batch labels what --record keeps");
                // ValidUtf8Text returns its input unchanged if nothing in it had to be altered, so
                // any difference means the label is not acceptable as typed.
                if (ValidUtf8Text(options->batch) != options->batch) {
                    throw UsageError("--batch " + Quoted(options->batch) + ": a label of UTF-8 text without control characters");
                }
                if (options->library.path.empty()) {
                    return RunQc(*options, std::make_unique<FileStandards>(options->standards, input), nullptr);
                }
                auto library = std::make_unique<LibraryStandards>(options->library, options->standard);
                std::unique_ptr<VerdictRecord> record;
                // Has to happen before library is moved into RunQc, because Store() is reached
                // through it. The record itself stays in this scope, so the plain pointer passed
                // as recorder remains valid for the whole run.
                if (options->record) record = std::make_unique<VerdictRecord>(library->Store(), options->batch);
                VerdictRecord* recorder = record.get();
                return RunQc(*options, std::move(library), recorder);
            }};
}

}  // namespace spektrel::cli
