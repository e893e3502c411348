// Warnings, per-sample errors, the final error and progress, all on stderr so
// that stdout carries only the results. Every line is text: the file names,
// ids and keywords a message quotes come from outside, so control characters
// and bytes that are not UTF-8 are shown as U+FFFD (ValidUtf8Text, the same
// replacement the outputs make) and never reach the terminal: a file named
// "x\nspektrel: error: ..." cannot print a line of its own, nor ESC recolour it.
#ifndef SPEKTREL_CLI_DIAGNOSTICS_H
#define SPEKTREL_CLI_DIAGNOSTICS_H

#include <cstddef>
#include <mutex>
#include <string>

namespace spektrel::cli {

class Diagnostics {
public:
    // Suppresses progress lines and notes (warnings and errors are always shown).
    void SetQuiet(bool quiet) { quiet_ = quiet; }

    // Prints a warning that does not change the exit status.
    void Warn(const std::string& message);
    // Prints a note for the reader of the results unless quiet; no effect on the exit status.
    void Note(const std::string& message);
    // Records a failure of one sample; the run goes on, but ends with status 1.
    void SampleError(const std::string& message);

    bool HadSampleErrors() {
        std::lock_guard<std::mutex> lock(mutex_);
        return sampleErrors_ > 0;
    }
    // Prints how many sample errors were not shown one by one.
    void FinishSampleErrors();

    // Records an input file of a run of several: read, or failed with the
    // message printed now. The run goes on with the next file, but ends with status 1.
    void FileRead();
    void FileFailed(const std::string& message);
    bool HadFileErrors() {
        std::lock_guard<std::mutex> lock(mutex_);
        return filesFailed_ > 0;
    }
    // The last line of a run of several files: how many were read and failed.
    void FinishFiles();

    // Prints a progress line unless quiet.
    void Progress(const std::string& message);

    // Prints the error that ends the run: "spektrel: KIND: message".
    void Fail(const char* kind, const std::string& message);

private:
    // One line on stderr, its message made text; the caller holds the lock.
    void Line(const char* prefix, const std::string& message);

    // Files are read on a second thread, whose warnings come through here too.
    std::mutex mutex_;
    bool quiet_ = false;
    std::size_t sampleErrors_ = 0;
    std::size_t filesRead_ = 0;
    std::size_t filesFailed_ = 0;
};

// A sample's id or name as the outputs carry it: valid UTF-8 without control
// characters. Anything else is replaced with U+FFFD (ValidUtf8Text) and a
// warning names the sample (`where`) and what (`what`: "name", "id").
std::string ValidatedName(const std::string& text, const std::string& what, const std::string& where);

// The process-wide reporter: one command runs per process.
Diagnostics& diagnostics();

}  // namespace spektrel::cli

#endif
