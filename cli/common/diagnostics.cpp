#include "diagnostics.h"

#include <iostream>

#include "common/text.h"

namespace spektrel::cli {
namespace {

// Beyond this many, per-sample errors are counted instead of printed, so that
// a file of 100,000 bad spectra does not drown the terminal.
constexpr std::size_t kShownSampleErrors = 25;
// Progress is worth showing only for files of many thousands of spectra.
constexpr std::size_t kProgressThreshold = 10000;
constexpr std::size_t kProgressSteps = 10;

}  // namespace

// Writes one warning line to stderr.
void Diagnostics::Warn(const std::string& message) {
    std::cerr << "spektrel: warning: " << message << '\n';
}

// Writes one informational line to stderr.
void Diagnostics::Note(const std::string& message) {
    std::cerr << "spektrel: note: " << message << '\n';
}

// Counts a failed sample and prints it while the count is small.
void Diagnostics::SampleError(const std::string& message) {
    ++sampleErrors_;
    if (sampleErrors_ <= kShownSampleErrors) std::cerr << "spektrel: error: " << message << '\n';
}

// Summarises the per-sample errors that were counted but not printed.
void Diagnostics::FinishSampleErrors() {
    if (sampleErrors_ > kShownSampleErrors) {
        std::cerr << "spektrel: error: ... and " << (sampleErrors_ - kShownSampleErrors)
                  << " more sample errors (" << sampleErrors_ << " in all)\n";
    }
}

// Prints a progress line at every tenth of a large job.
void Diagnostics::Progress(const std::string& what, std::size_t done, std::size_t total) {
    if (quiet_ || total < kProgressThreshold) return;
    const std::size_t step = done * kProgressSteps / total;
    // The first item of a job starts its count afresh.
    if (done <= 1) {
        lastProgressStep_ = step;
        return;
    }
    if (step == lastProgressStep_ && done != total) return;
    lastProgressStep_ = step;
    std::cerr << "spektrel: " << what << ": " << done << " of " << total << " spectra\n";
}

// Replaces what an output format cannot hold, and says so.
std::string ValidatedName(const std::string& text, const std::string& what, const std::string& where) {
    bool changed = false;
    std::string valid = ValidUtf8Text(text, &changed);
    if (changed) {
        diagnostics().Warn(where + ": the " + what +
                           " holds bytes that are not UTF-8 or control characters; it is written as " +
                           Quoted(valid) + ", with U+FFFD in their place");
    }
    return valid;
}

// The one reporter of this process.
Diagnostics& diagnostics() {
    static Diagnostics instance;
    return instance;
}

}  // namespace spektrel::cli
