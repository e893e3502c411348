// The kinds of failure the tool reports, and the exit status of each.
#ifndef SPEKTREL_CLI_ERRORS_H
#define SPEKTREL_CLI_ERRORS_H

#include <stdexcept>
#include <string>

namespace spektrel::cli {

constexpr int kExitSuccess = 0;
// The data could not be read or a computation was refused.
constexpr int kExitDataError = 1;
// The command line itself is wrong.
constexpr int kExitUsageError = 2;
// The results could not be written; no other file was changed.
constexpr int kExitResultsNotWritten = 3;
// The results were written, but the calibration file could not be updated.
constexpr int kExitCalibrationNotUpdated = 4;

// A fault in the command line: unknown option, bad value, missing argument.
struct UsageError : std::runtime_error {
    explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// A fault in the input data or a library result other than success.
struct DataError : std::runtime_error {
    explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

// The results could not be written (standard output closed, the -o file
// cannot be created, a full disk).
struct OutputError : DataError {
    explicit OutputError(const std::string& message) : DataError(message) {}
};

// The results are written, but the updated calibration record could not
// replace the calibration file, which is unchanged.
struct CalibrationNotUpdatedError : DataError {
    explicit CalibrationNotUpdatedError(const std::string& message) : DataError(message) {}
};

}  // namespace spektrel::cli

#endif
