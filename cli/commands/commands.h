// The sub-commands of the tool. Each command's own file sets up its CLI11
// subcommand and options; main.cpp only registers them and runs the one
// that was parsed.
#ifndef SPEKTREL_CLI_COMMANDS_H
#define SPEKTREL_CLI_COMMANDS_H

#include <functional>

#include "commands/command_support.h"

namespace CLI {
class App;
}

namespace spektrel::cli {

// A subcommand added to the application, and how to run it once parsed:
// the exit status, or UsageError and DataError propagating to main.
struct RegisteredCommand {
    CLI::App* command = nullptr;
    std::function<int()> run;
};

RegisteredCommand RegisterDemoCommand(CLI::App& app);
RegisteredCommand RegisterColorCommand(CLI::App& app);
RegisteredCommand RegisterDeltaECommand(CLI::App& app);
RegisteredCommand RegisterIndexCommand(CLI::App& app);
RegisteredCommand RegisterDensityCommand(CLI::App& app);
RegisteredCommand RegisterMeasureCommand(CLI::App& app);
RegisteredCommand RegisterPlotCommand(CLI::App& app);
#ifdef SPEKTREL_CLI_WITH_QC
RegisteredCommand RegisterQcCommand(CLI::App& app);
RegisteredCommand RegisterStandardsCommand(CLI::App& app);
#endif

}  // namespace spektrel::cli

#endif
