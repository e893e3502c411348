// spektrel standards: the standards library (add, list, show, export,
// remove, history), kept in one SQLite file through the QC library.
#include <CLI/CLI.hpp>

#include <cmath>
#include <memory>

#include "commands/commands.h"
#include "commands/standards_store.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "common/text.h"
#include "io/file_io.h"

namespace spektrel::cli {
namespace {

// Defines the standards command and its six actions, which share one StandardsCommandOptions.
// RegisterStandardsCommand binds the command line to that object and returns a callback that calls
// the Run function of the parsed action. Where there are options to check, this happens before the
// StandardsStore is opened; the QC library is then called through the store's handle, and its
// status codes go to store.Check. List, show and history fill a ResultTable, export passes on text
// made by the library, and add and remove answer with notes.
struct StandardsCommandOptions {
    LibraryOptions library;
    OutputOptions output;
    InputOptions input;
    std::vector<std::string> files;
    std::vector<std::string> tolerances;
    std::string illuminants = "D65";
    std::string observer = "10";
    std::string name;
    bool all = false;
};

// A difference column's name as a field name: "cmc(2:1)" is CMC_2_1, "de00@A" DE00_A.
std::string FieldName(const std::string& column) {
    std::string field;
    for (char c : ToUpper(column)) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // A run of other characters becomes one underscore and leading ones are dropped; the loop
        // below strips a trailing one. "de 94 (1:1)" gives DE_94_1_1: the blank and the bracket
        // after 94 share an underscore, and the one left by the closing bracket is removed.
        if (plain) field += c;
        else if (!field.empty() && field.back() != '_') field += '_';
    }
    while (!field.empty() && field.back() == '_') field.pop_back();
    return field;
}

int RunAdd(const StandardsCommandOptions& options) {
    const SpectraOptions input = ResolveInput(options.input);
    // This string, tolerances and input have to be named locals: the options struct below holds
    // bare pointers into them, and a temporary would be gone before the library reads it.
    const std::string illuminants = IlluminantSetOption(options.illuminants, options.observer);
    const std::string tolerances = Join(options.tolerances, "; ");
    spektrel_qc_standards_add_options add{};
    add.illuminants = illuminants.c_str();
    add.tolerances = tolerances.c_str();
    // 0 stands for an option that was not given, which keeps it distinct from percent (1) and the
    // other scale (2). The resample rule below is coded the same way.
    add.scale = !input.scale ? 0 : *input.scale == ValueScale::Percent ? 1 : 2;
    add.color_specification = input.colorSpecification.c_str();
    add.resample = !input.resample ? 0 : *input.resample == readers::ResampleRule::Point ? 1 : 2;
    add.has_extend = 1;
    add.extend_nm = input.extend;
    // The options are checked before the library or any file is touched.
    const char* problem = "";
    if (spektrel_qc_standards_check_options(&add, &problem) != SPEKTREL_QC_STANDARDS_OK) {
        throw UsageError(problem);
    }
    // A loop of its own, ahead of opening the store: a dash late in the list stops the command
    // before the files in front of it are added.
    for (const std::string& file : options.files) {
        if (file == "-") throw UsageError("standards add: give a file, not standard input: a standard keeps where it came from");
    }
    StandardsStore store(options.library, true);
    for (const std::string& file : options.files) {
        // Files go in one after another, so when the third fails the first two have already been
        // handed to the library.
        const int status = spektrel_qc_standards_add_file(store.Handle(), file.c_str(), &add);
        // Warnings are printed before the status is checked, so those of a file that fails are
        // shown too.
        for (size_t i = 0; i < spektrel_qc_standards_warning_count(store.Handle()); ++i) {
            diagnostics().Warn(spektrel_qc_standards_warning(store.Handle(), i));
        }
        store.Check(status);
        const size_t added = spektrel_qc_standards_added_count(store.Handle());
        diagnostics().Note("added " + std::to_string(added) + (added == 1 ? " standard" : " standards") + " from " +
                           file + " to " + store.Path());
    }
    return kExitSuccess;
}

int RunList(const StandardsCommandOptions& options) {
    // The result is not used; the call comes first so that a format it refuses ends the run before
    // the store is opened.
    ParseOutputFormat(options.output.format);
    // The library file counts as an input here: output written to the same path would replace the
    // SQLite database.
    RefuseOutputOverInputs(options.output.output, {options.library.path});
    StandardsStore store(options.library, false);
    ResultTable table;
    table.title = "Standards of " + store.Path();
    table.keywords.emplace_back("STANDARDS_LIBRARY", store.Path());
    const std::size_t name = table.AddColumn("STANDARD_NAME", "Standard", false);
    const std::size_t file = table.AddColumn("SOURCE_FILE", "From", false);
    const std::size_t id = table.AddColumn("SOURCE_SAMPLE_ID", "Sample", false);
    const std::size_t added = table.AddColumn("ADDED_AT", "Added (UTC)", false);
    const std::size_t illuminants = table.AddColumn("ILLUMINANTS", "Illuminants", false);
    const std::size_t tolerances = table.AddColumn("TOLERANCES", "Tolerances", false);
    const std::size_t verdicts = table.AddColumn("VERDICTS", "Verdicts", true, 0);
    for (const std::string& each : store.Names()) {
        const StoredStandard standard(store, each);
        const std::size_t row = table.AddRow();
        table.SetText(row, name, each);
        table.SetText(row, file, standard.Text(SPEKTREL_QC_STORED_SOURCE_FILE));
        table.SetText(row, id, standard.Text(SPEKTREL_QC_STORED_SOURCE_ID));
        table.SetText(row, added, standard.Text(SPEKTREL_QC_STORED_ADDED_AT));
        table.SetText(row, illuminants, standard.Text(SPEKTREL_QC_STORED_ILLUMINANTS));
        table.SetText(row, tolerances, standard.Text(SPEKTREL_QC_STORED_TOLERANCES));
        // The table takes floats, which hold whole counts exactly up to 2^24 = 16,777,216.
        table.SetNumber(row, verdicts, static_cast<float>(spektrel_qc_stored_verdict_count(standard.Get())));
    }
    if (table.rows.empty()) table.footnotes.push_back("The library holds no standards yet.");
    return FinishRun(table, options.output);
}

int RunShow(const StandardsCommandOptions& options) {
    ParseOutputFormat(options.output.format);
    RefuseOutputOverInputs(options.output.output, {options.library.path});
    StandardsStore store(options.library, false);
    const StoredStandard standard(store, options.name);
    ResultTable table;
    table.title = "Standard " + Quoted(options.name) + " of " + store.Path();
    // Kept as text for both the keyword and the footnote. "0" means that no line is known, and the
    // footnote then leaves it out.
    const std::string line = std::to_string(spektrel_qc_stored_source_line(standard.Get()));
    const std::size_t native = spektrel_qc_stored_native_count(standard.Get());
    const std::pair<const char*, std::string> fields[] = {
        {"STANDARD_NAME", standard.Text(SPEKTREL_QC_STORED_NAME)},
        {"SOURCE_FILE", standard.Text(SPEKTREL_QC_STORED_SOURCE_FILE)},
        {"SOURCE_FORMAT", standard.Text(SPEKTREL_QC_STORED_FORMAT)},
        {"SOURCE_SAMPLE_ID", standard.Text(SPEKTREL_QC_STORED_SOURCE_ID)},
        {"SOURCE_SAMPLE_NAME", standard.Text(SPEKTREL_QC_STORED_SOURCE_NAME)},
        {"SOURCE_LINE", line},
        {"ADDED_AT", standard.Text(SPEKTREL_QC_STORED_ADDED_AT)},
        {"ILLUMINANTS", standard.Text(SPEKTREL_QC_STORED_ILLUMINANTS)},
        {"TOLERANCES", standard.Text(SPEKTREL_QC_STORED_TOLERANCES)},
        {"NATIVE_VALUES", std::to_string(native)},
        {"VERDICTS", std::to_string(spektrel_qc_stored_verdict_count(standard.Get()))},
    };
    for (const auto& [key, value] : fields) table.keywords.emplace_back(key, value);
    // The source file separates two origins: a standard without one is described as 36 bands, as
    // there is no file or sample to name.
    const std::string source = standard.Text(SPEKTREL_QC_STORED_SOURCE_FILE);
    if (!source.empty()) {
        table.footnotes.push_back("From " + source + (line != "0" ? " line " + line : "") + ", sample " +
                                  Quoted(standard.Text(SPEKTREL_QC_STORED_SOURCE_ID)) + " (" +
                                  standard.Text(SPEKTREL_QC_STORED_FORMAT) + ", " + std::to_string(native) +
                                  " values of its own kept), added " + standard.Text(SPEKTREL_QC_STORED_ADDED_AT));
    } else {
        table.footnotes.push_back("Added as 36 bands at " + standard.Text(SPEKTREL_QC_STORED_ADDED_AT));
    }
    table.footnotes.push_back("Illuminants: " + standard.Text(SPEKTREL_QC_STORED_ILLUMINANTS));
    const std::string tolerances = standard.Text(SPEKTREL_QC_STORED_TOLERANCES);
    table.footnotes.push_back("Tolerances: " + (tolerances.empty() ? std::string("none") : tolerances));
    const std::size_t nm = table.AddColumn("NM", "nm", true, 0);
    const std::size_t factor = table.AddColumn("REFLECTANCE", "Reflectance", true, 4);
    const auto spectrum = standard.Spectrum();
    for (std::size_t band = 0; band < spectrum.size(); ++band) {
        const std::size_t row = table.AddRow();
        // Wavelengths are derived from the index in steps of 10 nm: band 0 is 380 and band 35 is
        // 380 + 350 = 730.
        table.SetNumber(row, nm, static_cast<float>(380 + 10 * band));
        table.SetNumber(row, factor, spectrum[band]);
    }
    return FinishRun(table, options.output);
}

int RunExport(const StandardsCommandOptions& options) {
    // True when both or neither are given: --all with a name compares true with true, and nothing
    // at all compares false with false. Exactly one of them makes the sides differ and passes.
    if (options.all == !options.name.empty()) throw UsageError("standards export: give one NAME or --all");
    const std::string format = Trim(options.output.format);
    // Export has formats of its own, so ParseOutputFormat is not used here. Case and outer blanks
    // do not matter: " CxF3 " passes.
    if (!EqualsIgnoreCase(format, "cgats") && !EqualsIgnoreCase(format, "cxf3")) {
        throw UsageError("--format: unknown value " + Quoted(format) + "; standards are exported as cgats or cxf3");
    }
    RefuseOutputOverInputs(options.output.output, {options.library.path});
    StandardsStore store(options.library, false);
    size_t size = 0;
    const char* text = spektrel_qc_standards_export(store.Handle(), options.all ? nullptr : options.name.c_str(),
                                                    EqualsIgnoreCase(format, "cxf3") ? SPEKTREL_QC_STANDARDS_EXPORT_CXF3
                                                                                     : SPEKTREL_QC_STANDARDS_EXPORT_CGATS,
                                                    &size);
    // Check must not return here, because the next line would read the null text. RunHistory
    // relies on it in the same way.
    if (text == nullptr) store.Check(spektrel_qc_standards_status(store.Handle()));
    // Pointer and length together copy the text whole, without relying on a terminator, while the
    // store it came from is still open.
    return FinishRunWithText(options.output.output, std::string(text, size));
}

int RunRemove(const StandardsCommandOptions& options) {
    StandardsStore store(options.library, false);
    const StoredStandard standard(store, options.name);
    // Counted before the removal, which takes the verdicts along; the note needs the number
    // afterwards.
    const std::size_t verdicts = spektrel_qc_stored_verdict_count(standard.Get());
    store.Check(spektrel_qc_standards_remove(store.Handle(), options.name.c_str()));
    diagnostics().Note("removed " + Quoted(options.name) + " from " + store.Path() +
                       (verdicts ? " with its " + std::to_string(verdicts) + " recorded verdicts" : ""));
    return kExitSuccess;
}

int RunHistory(const StandardsCommandOptions& options) {
    ParseOutputFormat(options.output.format);
    RefuseOutputOverInputs(options.output.output, {options.library.path});
    StandardsStore store(options.library, false);
    spektrel_qc_history* history = spektrel_qc_standards_history(store.Handle(), options.name.c_str());
    if (history == nullptr) store.Check(spektrel_qc_standards_status(store.Handle()));
    // Takes over the raw handle so that it is freed on every way out, exceptions included. The
    // code below keeps using the bare pointer, which is valid until the function ends.
    std::unique_ptr<spektrel_qc_history, void (*)(spektrel_qc_history*)> owned(history, spektrel_qc_history_free);
    ResultTable table;
    table.title = "Verdicts recorded against " + Quoted(options.name) + " in " + store.Path();
    table.keywords.emplace_back("STANDARD_NAME", options.name);
    const std::pair<const char*, const char*> texts[] = {
        {"RECORDED_AT", "Recorded (UTC)"}, {"BATCH", "Batch"},     {"SAMPLE_ID", "Id"},
        {"SAMPLE_NAME", "Name"},           {"FILE", "File"},        {"VERDICT", "Verdict"},
        {"FAILED_BOUND", "Failed bound"},
    };
    // Entry f is the source for entry f of texts, so both arrays need the same length and order,
    // and a new text column goes into both.
    const int fields[] = {SPEKTREL_QC_HISTORY_TIME,        SPEKTREL_QC_HISTORY_BATCH,
                          SPEKTREL_QC_HISTORY_SAMPLE_ID,   SPEKTREL_QC_HISTORY_SAMPLE_NAME,
                          SPEKTREL_QC_HISTORY_SAMPLE_FILE, SPEKTREL_QC_HISTORY_VERDICT,
                          SPEKTREL_QC_HISTORY_FAILED_BOUND};
    for (const auto& [key, heading] : texts) table.AddColumn(key, heading, false);
    // The seven text columns were added first to an empty table. Their index f therefore serves
    // directly as a table column, and difference column c is table column 7 + c.
    const std::size_t firstValue = table.columns.size();
    const std::size_t columns = spektrel_qc_history_column_count(history);
    for (std::size_t c = 0; c < columns; ++c) {
        const std::string column = spektrel_qc_history_column(history, c);
        table.AddColumn(FieldName(column), column, true, 2);
    }
    for (std::size_t i = 0; i < spektrel_qc_history_count(history); ++i) {
        const std::size_t row = table.AddRow();
        for (std::size_t f = 0; f < std::size(fields); ++f) {
            table.SetText(row, f, spektrel_qc_history_text(history, i, fields[f]));
        }
        for (std::size_t c = 0; c < columns; ++c) {
            const double value = spektrel_qc_history_value(history, i, c);
            // NaN means that this verdict has no value for the column, so the cell is left unset.
            if (!std::isnan(value)) table.SetNumber(row, firstValue + c, static_cast<float>(value));
        }
    }
    if (table.rows.empty()) table.footnotes.push_back("No verdicts are recorded yet (spektrel qc --record).");
    return FinishRun(table, options.output);
}

// Adds a subcommand of `standards` and the options every one of them has.
CLI::App* AddAction(CLI::App& parent, const char* name, const char* description, StandardsCommandOptions& options) {
    CLI::App* action = parent.add_subcommand(name, description);
    AddLibraryOptions(*action, options.library);
    action->add_flag("-q,--quiet", options.output.quiet, "No notes on standard error (warnings and errors stay)");
    return action;
}

// --format and --output of the subcommands that write results.
void AddResultOptions(CLI::App& action, StandardsCommandOptions& options, const char* formats) {
    action.add_option("--format", options.output.format, formats)->capture_default_str();
    action.add_option("-o,--output", options.output.output, "Write to FILE instead of standard output");
}

}  // namespace

// spektrel standards
RegisteredCommand RegisterStandardsCommand(CLI::App& app) {
    // Shared, because the bindings and the callback use the object after this function has
    // returned; the copy of the pointer in the lambda keeps it alive.
    auto options = std::make_shared<StandardsCommandOptions>();
    CLI::App* command = app.add_subcommand(
        "standards", "The standards library: standards with their tolerances and recorded verdicts, in SQLite");
    // Exactly one action has to be given. The callback counts on this: once the other five are
    // ruled out, it runs history without a test.
    command->require_subcommand(1, 1);

    CLI::App* add = AddAction(*command, "add", "Add every sample of spectra files as a standard", *options);
    add->add_option("files", options->files, "Spectra files: CGATS.17, ArgyllCMS, CSV or CxF3")->required();
    // Repeats collect in the vector and RunAdd joins them with "; ", so de00<=1.0 and dl=-0.8..0.8
    // given separately become the single string of the example.
    add->add_option("--tolerance", options->tolerances,
                    "Tolerances the standards carry, e.g. 'de00<=1.0; dl=-0.8..0.8' (as qc --tolerance takes them; "
                    "repeatable)");
    add->add_option("--illuminant", options->illuminants,
                    "Illuminants the standards are judged under, the primary first: e.g. D65,A,F11 (NAME/2 for "
                    "the 2° observer)")
        ->capture_default_str();
    add->add_option("--observer", options->observer, "Observer of the illuminants that name none: 2 or 10")
        ->capture_default_str();
    AddInputOptions(*add, options->input);

    CLI::App* list = AddAction(*command, "list", "List the standards", *options);
    AddResultOptions(*list, *options, "Output format: table, csv, json or cgats");
    CLI::App* show = AddAction(*command, "show", "Show one standard: provenance, illuminants, tolerances, spectrum", *options);
    // Several actions bind a positional to this same field. One action is parsed per run, so they
    // do not overwrite each other.
    show->add_option("name", options->name, "The standard's name")->required();
    AddResultOptions(*show, *options, "Output format: table, csv, json or cgats");
    CLI::App* exported = AddAction(*command, "export", "Write standards as a CGATS or CxF3 spectra file", *options);
    // Not required, unlike in show, remove and history, because --all can take its place;
    // RunExport checks the combination.
    exported->add_option("name", options->name, "The standard's name");
    exported->add_flag("--all", options->all, "Every standard of the library");
    // The format field is shared by the actions, and for export this value doubles as the mark
    // that no export format was chosen.
    options->output.format = "table";
    AddResultOptions(*exported, *options, "Output format: cgats or cxf3");
    CLI::App* remove = AddAction(*command, "remove", "Remove a standard with its recorded verdicts", *options);
    remove->add_option("name", options->name, "The standard's name")->required();
    CLI::App* history = AddAction(*command, "history", "The verdicts recorded against a standard, oldest first", *options);
    history->add_option("name", options->name, "The standard's name")->required();
    AddResultOptions(*history, *options, "Output format: table, csv, json or cgats");

    return {command, [=] {
                // Set before any action runs, so that notes such as "added 3 standards" obey the
                // flag.
                diagnostics().SetQuiet(options->output.quiet);
                if (add->parsed()) return RunAdd(*options);
                if (list->parsed()) return RunList(*options);
                if (show->parsed()) return RunShow(*options);
                if (exported->parsed()) {
                    // RunExport accepts cgats and cxf3 and would refuse the shared default, so
                    // that is replaced here first.
                    if (options->output.format == "table") options->output.format = "cgats";
                    return RunExport(*options);
                }
                if (remove->parsed()) return RunRemove(*options);
                return RunHistory(*options);
            }};
}

}  // namespace spektrel::cli
