// spektrel: colour calculations and instrument measurements from the command
// line, through the nine exports of the Spektrel library.
#include <CLI/CLI.hpp>

#include <csignal>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "commands/commands.h"
#include "common/diagnostics.h"
#include "common/errors.h"
#include "io/output_file.h"
#include "spektrel_version.h"

namespace spektrel::cli {
namespace {

constexpr const char* kExitCodes =
    "Exit status: 0 success; 1 a data error (a file that is missing, unreadable or malformed, "
    "a value that is not a number, a library result other than 0); 2 a usage error (unknown "
    "command or option, bad option value, unknown illuminant name); 3 the results could not be "
    "written (nothing else was changed: measure --update-calibration leaves the calibration file "
    "alone); 4 the results were written, but the calibration file could not be updated (measure "
    "--update-calibration; the file is unchanged); 5 the results were written and at least one sample "
    "failed its tolerances (qc).";

// CLI11 takes an unknown first word for a stray argument; this names it as the command it was meant to be.
void RefuseUnknownCommand(CLI::App& app, int argc, char** argv) {
    if (argc < 2 || argv[1][0] == '-') return;
    std::vector<std::string> names;
    for (CLI::App* command : app.get_subcommands({})) {
        if (command->check_name(argv[1])) return;
        names.push_back(command->get_name());
    }
    // Named from the commands this build registered, so a command added (or
    // left out of a build) is listed as it is.
    std::string listed;
    for (std::size_t index = 0; index < names.size(); ++index) {
        if (index > 0) listed += index + 1 == names.size() ? " and " : ", ";
        listed += names[index];
    }
    throw UsageError(std::string("unknown command '") + argv[1] + "'; the commands are " + listed +
                     " (see spektrel --help)");
}

// Parses the command line; false when help or the version was printed instead.
bool ParseCommandLine(CLI::App& app, int argc, char** argv) {
    RefuseUnknownCommand(app, argc, argv);
    try {
        app.parse(argc, argv);
        return true;
    } catch (const CLI::CallForHelp&) {
        std::cout << app.help();
    } catch (const CLI::CallForAllHelp&) {
        std::cout << app.help("", CLI::AppFormatMode::All);
    } catch (const CLI::CallForVersion& version) {
        std::cout << version.what() << '\n';
    } catch (const CLI::ParseError& error) {
        // CLI11 raises a sub-command's help request from inside it, with status 0.
        if (error.get_exit_code() != 0)
            throw UsageError(std::string(error.what()) + " (see spektrel --help)");
        for (CLI::App* command : app.get_subcommands()) std::cout << command->help();
    }
    return false;
}

// Runs the command that was parsed.
int RunParsedCommand(const std::vector<RegisteredCommand>& commands) {
    for (const RegisteredCommand& registered : commands) {
        if (registered.command->parsed()) return registered.run();
    }
    throw UsageError("no command given (see spektrel --help)");
}

// The whole command line, then the chosen command.
int Run(int argc, char** argv) {
    CLI::App app{"spektrel: colour from spectra and measurements, computed by the Spektrel library",
                 "spektrel"};
    app.footer(kExitCodes);
    app.require_subcommand(1, 1);
    app.set_version_flag("--version", std::string("spektrel ") + SPEKTREL_VERSION);
    const std::vector<RegisteredCommand> commands = {
        RegisterDemoCommand(app),  RegisterColorCommand(app),   RegisterDeltaECommand(app),
        RegisterIndexCommand(app), RegisterDensityCommand(app), RegisterMeasureCommand(app),
        RegisterPlotCommand(app),
#ifdef SPEKTREL_CLI_WITH_QC
        RegisterQcCommand(app),
        RegisterStandardsCommand(app),
#endif
    };
    for (const RegisteredCommand& registered : commands) registered.command->footer(kExitCodes);
    if (!ParseCommandLine(app, argc, argv)) return kExitSuccess;
    return RunParsedCommand(commands);
}

}  // namespace
}  // namespace spektrel::cli

// Maps each kind of failure to its exit status; nothing escapes as a crash.
int main(int argc, char** argv) {
    using namespace spektrel::cli;
    // Past a file-size limit (ulimit -f) a write then fails with EFBIG and is
    // reported like a full disk, instead of the signal ending the process.
    std::signal(SIGXFSZ, SIG_IGN);
    TakeClosedStandardDescriptors();
    try {
        return Run(argc, argv);
    } catch (const UsageError& error) {
        diagnostics().Fail("usage error", error.what());
        return kExitUsageError;
    } catch (const OutputError& error) {
        diagnostics().Fail("error", error.what());
        return kExitResultsNotWritten;
    } catch (const CalibrationNotUpdatedError& error) {
        diagnostics().Fail("error", error.what());
        return kExitCalibrationNotUpdated;
    } catch (const DataError& error) {
        diagnostics().Fail("error", error.what());
        return kExitDataError;
    } catch (const std::bad_alloc&) {
        diagnostics().Fail("error", "out of memory");
        return kExitDataError;
    } catch (const std::exception& error) {
        diagnostics().Fail("error", error.what());
        return kExitDataError;
    }
}
