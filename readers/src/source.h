// What every format's reader gives the reader core: the file's header in a
// FileInfo, then its samples one at a time.
#ifndef SPEKTREL_READERS_SOURCE_H
#define SPEKTREL_READERS_SOURCE_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "spektrel_readers.hpp"

namespace spektrel::readers {

// The file being read: its info and its warnings, and the messages about it.
struct ReadContext {
    Options options;
    FileInfo info;
    std::vector<std::string> warnings;

    // A ReadError naming this file.
    [[noreturn]] void Fail(std::size_t line, const std::string& sample, const std::string& message) const;
    // Adds a warning in the same form as a ReadError's message.
    void Warn(std::size_t line, const std::string& sample, const std::string& message);
};

// How messages name a sample: its id quoted.
std::string SampleText(const Sample& sample);

// One format's reader. The constructor reads the header and fills
// context.info (wavelengths, declared scale, CxF3 colour specifications).
class SampleSource {
public:
    virtual ~SampleSource() = default;
    // The next sample, with position, line, id, name and one value per
    // wavelength, each finite; false at the end of the file.
    virtual bool Next(Sample& sample) = 0;
};

std::unique_ptr<SampleSource> OpenCgats(Input& input, ReadContext& context);
std::unique_ptr<SampleSource> OpenCsv(Input& input, ReadContext& context);
std::unique_ptr<SampleSource> OpenCxf3(Input& input, ReadContext& context);

// The format of a file from its first bytes, then from its name.
Format DetectFormat(std::string_view firstBytes, const std::string& path);

}  // namespace spektrel::readers

#endif
