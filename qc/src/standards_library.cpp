// Adding, reading, removing standards and recording verdicts, each change
// one transaction.
#include "standards_library.h"

#include <sqlite3.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "spektrel_qc_standards.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::qc {
namespace {

// The format of a file as a standard's provenance names it.
std::string FormatName(readers::Format format) {
    // Automatic is a request to a reader rather than a format, so it leaves the switch and gets
    // the empty name. There is no default label, so a compiler that checks switches over enums can
    // point out a format added later but not named here.
    switch (format) {
        case readers::Format::Cgats: return "CGATS";
        case readers::Format::Argyll: return "ArgyllCMS";
        case readers::Format::Csv: return "CSV";
        case readers::Format::Cxf3: return "CxF3";
        case readers::Format::Automatic: break;
    }
    return "";
}

// "FILE line N" (or the sample's position where the line is not known).
std::string WhereInFile(const std::string& file, const readers::Sample& sample) {
    if (sample.line != 0) return file + " line " + std::to_string(sample.line);
    if (sample.column != 0) return file + " column " + std::to_string(sample.column);
    return file + " sample " + std::to_string(sample.position);
}

// Get reads these columns by number, from 0 for name to 13 for the verdict count. A column added
// in the middle shifts the ones after it, so both places must change together.
constexpr const char* kSelectStandard =
    "SELECT name, spectrum, native_wavelengths, native_values, native_divisor, source_file, source_format, "
    "source_id, source_name, source_line, added_at, illuminants, tolerances, "
    "(SELECT count(*) FROM verdicts WHERE standard_id = standards.id) FROM standards WHERE name = ?1";

}  // namespace

StandardsLibrary::StandardsLibrary(const std::string& path, bool create, int busyTimeoutMs)
    : database_(path, create, busyTimeoutMs) {}

// The row of one standard; a name already taken is refused with where the
// one in the library came from.
void StandardsLibrary::Insert(const StoredStandard& standard, const std::string& where) {
    // Runs inside the caller's transaction. AddFile and AddSpectrum both hold the write lock by
    // then, so no other process can add the same name between this lookup and the insert below.
    Statement taken(database_, "SELECT source_file, source_id, added_at FROM standards WHERE name = ?1");
    taken.Bind(1, standard.name);
    if (taken.Step()) {
        std::string from;
        // The origin is built only from what is stored. A standard from a file reads "(added TIME
        // from a.csv, sample ID)"; one added by AddSpectrum with an empty source reads just
        // "(added TIME)".
        if (!taken.Text(0).empty()) from = " from " + taken.Text(0);
        if (!taken.Text(1).empty()) from += ", sample " + readers::Quoted(taken.Text(1));
        throw StandardsError(SPEKTREL_QC_STANDARDS_DUPLICATE,
                             where + ": a standard named " + readers::Quoted(standard.name) +
                                 " is already in the library (added " + taken.Text(2) + from +
                                 "); nothing was added. Remove that one first, or rename the sample");
    }
    Statement insert(database_,
                     "INSERT INTO standards (name, spectrum, native_wavelengths, native_values, native_divisor, "
                     "source_file, source_format, source_id, source_name, source_line, added_at, illuminants, "
                     "tolerances) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
    // Parameters ?1 to ?13 follow the order of the column list above, so a new column needs its
    // place in the list, in VALUES and in these binds.
    insert.Bind(1, standard.name).BindBlob(2, FloatsToBlob(standard.spectrum.data(), kStandardBands));
    // Wavelengths and values are stored as a pair or both as NULL, since one means nothing without
    // the other.
    if (standard.nativeValues.empty()) {
        insert.BindNull(3).BindNull(4);
    } else {
        insert.BindBlob(3, DoublesToBlob(standard.nativeWavelengths)).BindBlob(4, DoublesToBlob(standard.nativeValues));
    }
    insert.Bind(5, standard.nativeDivisor)
        .Bind(6, standard.sourceFile)
        .Bind(7, standard.sourceFormat)
        .Bind(8, standard.sourceId)
        .Bind(9, standard.sourceName)
        .Bind(10, static_cast<std::int64_t>(standard.sourceLine))
        .Bind(11, standard.addedAt)
        .Bind(12, standard.illuminants)
        .Bind(13, standard.tolerances);
    insert.Run();
}

// Works in two phases: the whole file is read and checked into memory first, then written in one
// transaction. The library is not locked while a long file is parsed, and a fault at the last
// sample leaves nothing behind from the earlier ones.
AddResult StandardsLibrary::AddFile(const std::string& path, const AddOptions& options) {
    // The options are checked before the file is opened, and the tolerances are checked against
    // the set returned here, so this order matters. The returned text, not the caller's, is what
    // gets stored.
    const std::string illuminants = CheckIlluminantSet(options.illuminants);
    CheckTolerances(options.tolerances, illuminants);
    CheckText(path, "the file's path");
    std::vector<StoredStandard> standards;
    AddResult result;
    // Taken once, so that all standards of one file carry the same time.
    const std::string addedAt = UtcNow();
    try {
        readers::Options readOptions;
        readOptions.scale = options.scale;
        readOptions.colorSpecification = options.colorSpecification;
        readers::Reader reader(path, readOptions);
        const readers::FileInfo& info = reader.Info();
        const readers::Resampler grid(info, readers::kReflectanceGrid, options.resample, "a standard's spectrum");
        // Values made up at the ends of a short range are worth a word.
        if (!grid.Extended().empty()) result.warnings.push_back(info.path + ": " + grid.Note());
        std::map<std::string, std::string> seen;  // name -> where in the file
        // The same vector is handed to the reader for each chunk, so whatever is needed later has
        // to be copied into the standard before the next read.
        std::vector<readers::Sample> samples;
        while (reader.ReadChunk(samples, 1024) > 0) {
            for (const readers::Sample& sample : samples) {
                StoredStandard standard;
                // The name comes first and the id stands in only for an empty one. A sample with
                // id "7" and no name becomes the standard "7", and that is the name the duplicate
                // check compares.
                standard.name = sample.name.empty() ? sample.id : sample.name;
                const std::string where = WhereInFile(info.path, sample);
                if (readers::Trim(standard.name).empty()) {
                    throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID,
                                         where + ": the sample has neither a name nor an id to name a standard "
                                                 "by; nothing was added");
                }
                // emplace leaves an existing entry alone and returns it, so on a repeat previous
                // still points to the first sample's place, which the message quotes. Names
                // already in the library are found later, by Insert.
                const auto [previous, fresh] = seen.emplace(standard.name, where);
                if (!fresh) {
                    throw StandardsError(SPEKTREL_QC_STANDARDS_DUPLICATE,
                                         where + ": a second standard named " + readers::Quoted(standard.name) +
                                             " (the first is at " + previous->second +
                                             "); nothing was added. Give each sample a name of its own");
                }
                // The spectrum is resampled to the library's own grid and brought to the file's
                // divisor here, while the values as written are kept beside it. With a divisor of
                // 100, a written 85 stays 85 in nativeValues, and the CxF3 export divides it again
                // to give 0.85.
                grid.Apply(sample, info.scale.divisor, standard.spectrum.data());
                standard.nativeWavelengths = info.wavelengths;
                standard.nativeValues = sample.values;
                standard.nativeDivisor = info.scale.divisor;
                standard.sourceFile = info.path;
                standard.sourceFormat = FormatName(info.format);
                standard.sourceId = sample.id;
                standard.sourceName = sample.name;
                standard.sourceLine = sample.line;
                standard.addedAt = addedAt;
                standard.illuminants = illuminants;
                standard.tolerances = options.tolerances;
                // The standard is moved from and not used again in this round; seen holds its own
                // copy of the name.
                standards.push_back(std::move(standard));
            }
        }
        if (standards.empty()) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_FILE, info.path + ": no spectra; nothing was added");
        }
        // Collected after the last chunk, so that warnings raised during reading are included, and
        // put ahead of the resampling note added earlier.
        result.warnings.insert(result.warnings.begin(), reader.Warnings().begin(), reader.Warnings().end());
    } catch (const readers::ReadError& error) {
        // Only the reader's faults are translated here. A StandardsError thrown in the loop above
        // passes through with its own status and message.
        throw StandardsError(SPEKTREL_QC_STANDARDS_FILE, std::string(error.what()) + "; nothing was added");
    }
    // A name already taken makes Insert throw, which rolls back the standards of this file
    // inserted before it. That is what makes "nothing was added" true in its message.
    database_.InTransaction([&] {
        for (const StoredStandard& standard : standards) {
            Insert(standard, standard.sourceFile + (standard.sourceLine ? " line " + std::to_string(standard.sourceLine) : ""));
        }
    });
    // Filled only after the commit, in the order of the file.
    for (const StoredStandard& standard : standards) result.names.push_back(standard.name);
    return result;
}

// The spectrum must point to kStandardBands values on the 380 nm, 10 nm grid; the length cannot be
// checked here. They are stored as given, without resampling or scaling.
void StandardsLibrary::AddSpectrum(const std::string& name, const float* spectrum, const AddOptions& options) {
    CheckStandardName(name);
    StoredStandard standard;
    standard.name = name;
    standard.illuminants = CheckIlluminantSet(options.illuminants);
    CheckTolerances(options.tolerances, standard.illuminants);
    CheckText(options.source, "the source");
    for (std::size_t i = 0; i < kStandardBands; ++i) {
        // NaN and infinity are refused with the wavelength of the band: index 5 is reported as 380
        // + 10 * 5 = 430 nm.
        if (!std::isfinite(spectrum[i])) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID,
                                 "standard " + readers::Quoted(name) + ": the value at " +
                                     std::to_string(380 + 10 * i) + " nm is not a finite number");
        }
        standard.spectrum[i] = spectrum[i];
    }
    standard.tolerances = options.tolerances;
    // The source text takes the place of a file name. The native values stay empty, so Insert
    // stores NULL for them, and an export that includes this standard uses the 10 nm grid for the
    // whole list.
    standard.sourceFile = options.source;
    standard.addedAt = UtcNow();
    database_.InTransaction([&] { Insert(standard, "standard " + readers::Quoted(name)); });
}

// Besides finding the id, this is the one place that raises NOT_FOUND. Get and CommitRun call it
// for that throw alone, so it must not return when the name is absent.
std::int64_t StandardsLibrary::IdOf(const std::string& name) {
    Statement find(database_, "SELECT id FROM standards WHERE name = ?1");
    find.Bind(1, name);
    if (!find.Step()) {
        throw StandardsError(SPEKTREL_QC_STANDARDS_NOT_FOUND,
                             Path() + ": no standard named " + readers::Quoted(name) +
                                 " (list them with: spektrel standards list)");
    }
    return find.Integer(0);
}

void StandardsLibrary::Remove(const std::string& name) {
    // The lookup and the delete share one write transaction, so the id still belongs to this name
    // when the row goes.
    database_.InTransaction([&] {
        const std::int64_t id = IdOf(name);
        Statement remove(database_, "DELETE FROM standards WHERE id = ?1");
        remove.Bind(1, id).Run();
    });
}

std::vector<std::string> StandardsLibrary::Names() {
    std::vector<std::string> names;
    Statement list(database_, "SELECT name FROM standards ORDER BY name");
    while (list.Step()) names.push_back(list.Text(0));
    return names;
}

StoredStandard StandardsLibrary::Get(const std::string& name) {
    Statement select(database_, kSelectStandard);
    select.Bind(1, name);
    if (!select.Step()) IdOf(name);  // throws NOT_FOUND
    StoredStandard standard;
    standard.name = select.Text(0);
    const std::vector<float> spectrum = BlobToFloats(select.Blob(1));
    // The copy below takes its length from the blob and writes into a spectrum of kStandardBands
    // values, so any other length has to stop here.
    if (spectrum.size() != kStandardBands) database_.Fail(SQLITE_CORRUPT, "reading " + readers::Quoted(name));
    std::copy(spectrum.begin(), spectrum.end(), standard.spectrum.begin());
    standard.nativeWavelengths = BlobToDoubles(select.Blob(2));
    standard.nativeValues = BlobToDoubles(select.Blob(3));
    // Values that do not pair up with wavelengths are dropped on both sides. The exports take
    // empty native values as a sign to write the stored spectrum instead.
    if (standard.nativeValues.size() != standard.nativeWavelengths.size()) {
        standard.nativeValues.clear();
        standard.nativeWavelengths.clear();
    }
    standard.nativeDivisor = select.Real(4);
    standard.sourceFile = select.Text(5);
    standard.sourceFormat = select.Text(6);
    standard.sourceId = select.Text(7);
    standard.sourceName = select.Text(8);
    standard.sourceLine = static_cast<std::size_t>(select.Integer(9));
    standard.addedAt = select.Text(10);
    standard.illuminants = select.Text(11);
    standard.tolerances = select.Text(12);
    standard.verdictCount = static_cast<std::size_t>(select.Integer(13));
    return standard;
}

std::int64_t StandardsLibrary::BeginRun() {
    if (runs_ == 0) {
        database_.Execute(
            "PRAGMA temp_store = FILE;"
            "CREATE TEMP TABLE IF NOT EXISTS pending_verdicts (id INTEGER PRIMARY KEY, run INTEGER NOT NULL, "
            "standard TEXT NOT NULL, sample_id TEXT NOT NULL, sample_name TEXT NOT NULL, sample_file TEXT NOT NULL, "
            "verdict TEXT NOT NULL, failed_bound TEXT NOT NULL);"
            "CREATE TEMP TABLE IF NOT EXISTS pending_values (pending_id INTEGER NOT NULL, column_name TEXT NOT NULL, "
            "value REAL NOT NULL);"
            "CREATE INDEX IF NOT EXISTS temp.pending_of_run ON pending_verdicts(run);");
    }
    // Runs are numbered from 1, and a number is not handed out twice on a connection. Several runs
    // can be pending at once, kept apart by the run column.
    return ++runs_;
}

void StandardsLibrary::AddToRun(std::int64_t run, const std::vector<RecordedVerdict>& verdicts) {
    // All verdicts are checked before the first is written, so a bad one costs no rollback.
    for (const RecordedVerdict& verdict : verdicts) CheckVerdict(verdict);
    // Only the temporary tables are written: no lock on the library file.
    database_.Execute("SAVEPOINT pending");
    try {
        Statement verdictRow(database_,
                             "INSERT INTO temp.pending_verdicts (run, standard, sample_id, sample_name, sample_file, "
                             "verdict, failed_bound) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        Statement valueRow(database_,
                           "INSERT INTO temp.pending_values (pending_id, column_name, value) VALUES (?1, ?2, ?3)");
        for (const RecordedVerdict& verdict : verdicts) {
            verdictRow.Bind(1, run)
                .Bind(2, verdict.standard)
                .Bind(3, verdict.sampleId)
                .Bind(4, verdict.sampleName)
                .Bind(5, verdict.sampleFile)
                .Bind(6, verdict.verdict)
                .Bind(7, verdict.failedBound);
            verdictRow.Run();
            // Must be read before any value is inserted: SQLite keeps one last rowid per
            // connection, and the inserts into pending_values would replace it.
            const std::int64_t pending = sqlite3_last_insert_rowid(database_.Handle());
            for (const auto& [column, value] : verdict.values) {
                valueRow.Bind(1, pending).Bind(2, column).Bind(3, value);
                valueRow.Run();
            }
        }
        database_.Execute("RELEASE pending");
    } catch (...) {
        // Takes back this call's rows but keeps those of earlier calls for the run. ROLLBACK TO
        // leaves the savepoint open, hence the RELEASE. The plain C call is used because Execute
        // could throw and hide the fault being passed on.
        sqlite3_exec(database_.Handle(), "ROLLBACK TO pending; RELEASE pending", nullptr, nullptr, nullptr);
        throw;
    }
}

void StandardsLibrary::CommitRun(std::int64_t run, const std::string& time, const std::string& batch) {
    CheckText(batch, "the batch label");
    database_.InTransaction([&] {
        // A standard may have been removed since its verdicts were added. The join below would
        // silently leave such verdicts out, so the whole run is refused instead.
        Statement missing(database_,
                          "SELECT standard FROM temp.pending_verdicts p WHERE run = ?1 AND NOT EXISTS "
                          "(SELECT 1 FROM main.standards s WHERE s.name = p.standard) LIMIT 1");
        missing.Bind(1, run);
        if (missing.Step()) IdOf(missing.Text(0));  // throws NOT_FOUND naming it
        // The verdicts take ids above every id the library holds, so that
        // their values follow them by arithmetic.
        Statement top(database_, "SELECT coalesce(max(id), 0) FROM main.verdicts");
        // An aggregate without GROUP BY gives one row even for an empty table, and coalesce turns
        // its NULL into 0.
        top.Step();
        // With 40 as the highest id, pending verdicts 1 to 3 become 41 to 43, and a value with
        // pending_id 2 goes to verdict 42. Both inserts must use this same base. The write lock
        // keeps other processes from taking those ids in between.
        const std::int64_t base = top.Integer(0);
        Statement verdicts(database_,
                           "INSERT INTO main.verdicts (id, standard_id, recorded_at, batch, sample_id, sample_name, "
                           "sample_file, verdict, failed_bound) SELECT ?1 + p.id, s.id, ?2, ?3, p.sample_id, "
                           "p.sample_name, p.sample_file, p.verdict, p.failed_bound FROM temp.pending_verdicts p "
                           "JOIN main.standards s ON s.name = p.standard WHERE p.run = ?4 ORDER BY p.id");
        verdicts.Bind(1, base).Bind(2, time).Bind(3, batch).Bind(4, run).Run();
        Statement values(database_,
                         "INSERT OR REPLACE INTO main.verdict_values (verdict_id, column_name, value) SELECT "
                         "?1 + v.pending_id, v.column_name, v.value FROM temp.pending_values v JOIN "
                         "temp.pending_verdicts p ON p.id = v.pending_id WHERE p.run = ?2");
        values.Bind(1, base).Bind(2, run).Run();
    });
    // Reached only after the commit. If the transaction throws, the pending rows stay, so the run
    // can be committed again or dropped.
    DropRun(run);
}

void StandardsLibrary::DropRun(std::int64_t run) noexcept {
    // Nothing to undo in the library itself; what is left here is gone with the connection.
    sqlite3_stmt* statement = nullptr;
    // The order matters: the values carry no run number and are found through their verdicts, so
    // the verdicts must go last.
    const char* sql[] = {
        "DELETE FROM temp.pending_values WHERE pending_id IN (SELECT id FROM temp.pending_verdicts WHERE run = ?1)",
        "DELETE FROM temp.pending_verdicts WHERE run = ?1",
    };
    for (const char* each : sql) {
        // Plain SQLite calls, since Statement may throw and this method is noexcept. If preparing
        // fails, for instance because no run ever made the tables, the statement is null and
        // finalizing null does nothing. Rows left by a failed delete keep a run number that is not
        // used again.
        if (sqlite3_prepare_v2(database_.Handle(), each, -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_int64(statement, 1, run);
            sqlite3_step(statement);
        }
        sqlite3_finalize(statement);
        statement = nullptr;
    }
}

History StandardsLibrary::HistoryOf(const std::string& name) {
    History history;
    // One snapshot for the three queries, whatever another process records meanwhile.
    database_.InReadTransaction([&] { ReadHistory(name, history); });
    return history;
}

void StandardsLibrary::ReadHistory(const std::string& name, History& history) {
    const std::int64_t id = IdOf(name);
    Statement columns(database_,
                      "SELECT DISTINCT column_name FROM verdict_values JOIN verdicts ON verdicts.id = verdict_id "
                      "WHERE standard_id = ?1 ORDER BY column_name");
    columns.Bind(1, id);
    std::map<std::string, std::size_t> index;
    while (columns.Step()) {
        // The position is taken before push_back, so it is the index the name is about to get.
        index.emplace(columns.Text(0), history.columns.size());
        history.columns.push_back(columns.Text(0));
    }
    Statement rows(database_,
                   "SELECT id, recorded_at, batch, sample_id, sample_name, sample_file, verdict, failed_bound "
                   "FROM verdicts WHERE standard_id = ?1 ORDER BY recorded_at, id");
    rows.Bind(1, id);
    std::map<std::int64_t, std::size_t> entryOf;
    while (rows.Step()) {
        History::Entry entry;
        entry.time = rows.Text(1);
        entry.batch = rows.Text(2);
        entry.sampleId = rows.Text(3);
        entry.sampleName = rows.Text(4);
        entry.sampleFile = rows.Text(5);
        entry.verdict = rows.Text(6);
        entry.failedBound = rows.Text(7);
        // Each entry gets one slot per column, NaN until a value is found. With columns A and B, a
        // verdict that recorded only B ends as NaN, value. This is why the columns are read before
        // the rows.
        entry.values.assign(history.columns.size(), std::numeric_limits<double>::quiet_NaN());
        entryOf.emplace(rows.Integer(0), history.entries.size());
        history.entries.push_back(std::move(entry));
    }
    // Needs no ORDER BY: each value finds its row by verdict id and its slot by column name,
    // through the two maps built above.
    Statement values(database_,
                     "SELECT verdict_id, column_name, value FROM verdict_values JOIN verdicts ON verdicts.id = "
                     "verdict_id WHERE standard_id = ?1");
    values.Bind(1, id);
    while (values.Step()) {
        const auto entry = entryOf.find(values.Integer(0));
        const auto column = index.find(values.Text(1));
        if (entry != entryOf.end() && column != index.end()) {
            history.entries[entry->second].values[column->second] = values.Real(2);
        }
    }
}

}  // namespace spektrel::qc
