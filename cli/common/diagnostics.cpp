#include "diagnostics.h"

#include <iostream>

#include "common/text.h"

namespace spektrel::cli {
namespace {

// Beyond this many, per-sample errors are counted instead of printed, so that
// a file of 100,000 bad spectra does not drown the terminal.
constexpr std::size_t kShownSampleErrors = 25;

}  // namespace

void Diagnostics::Line(const char* prefix, const std::string& message) {
    std::cerr << prefix << ValidUtf8Text(message) << '\n';
}

// Writes one warning line to stderr.
void Diagnostics::Warn(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    Line("spektrel: warning: ", message);
}

void Diagnostics::Fail(const char* kind, const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    Line((std::string("spektrel: ") + kind + ": ").c_str(), message);
}

// Writes one informational line to stderr.
void Diagnostics::Note(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!quiet_) Line("spektrel: note: ", message);
}

// Counts a failed sample and prints it while the count is small.
void Diagnostics::SampleError(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++sampleErrors_;
    if (sampleErrors_ <= kShownSampleErrors) Line("spektrel: error: ", message);
}

// Summarises the per-sample errors that were counted but not printed.
void Diagnostics::FinishSampleErrors() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sampleErrors_ > kShownSampleErrors) {
        std::cerr << "spektrel: error: ... and " << (sampleErrors_ - kShownSampleErrors)
                  << " more sample errors (" << sampleErrors_ << " in all)\n";
    }
}

void Diagnostics::FileRead() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++filesRead_;
}

// Every failed file is named with its reason, however many there are.
void Diagnostics::FileFailed(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    ++filesFailed_;
    std::cerr << "spektrel: error: " << message << " (the file's results are left out)\n";
}

// Shown even when quiet if a file failed: the exit status alone does not say which part of the run is missing.
void Diagnostics::FinishFiles() {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::size_t files = filesRead_ + filesFailed_;
    if (files < 2 || (quiet_ && filesFailed_ == 0)) return;
    std::cerr << "spektrel: " << files << " files: " << filesRead_ << " read, " << filesFailed_ << " failed\n";
}

// One progress line on stderr.
void Diagnostics::Progress(const std::string& message) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!quiet_) Line("spektrel: ", message);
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
