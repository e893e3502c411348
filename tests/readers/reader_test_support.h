// Helpers of the reader tests: fixture paths, reading a whole file or text,
// and expecting a ReadError with given parts.
#ifndef SPEKTREL_TESTS_READERS_SUPPORT_H
#define SPEKTREL_TESTS_READERS_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "spektrel_readers.hpp"

namespace spektrel::readers::testing {

inline std::string Fixture(const std::string& name) { return std::string(SPEKTREL_READERS_FIXTURES) + "/" + name; }

// Every sample of a reader, read in chunks of `chunk`.
inline std::vector<Sample> ReadAll(Reader& reader, std::size_t chunk = 3) {
    std::vector<Sample> all;
    std::vector<Sample> part;
    while (reader.ReadChunk(part, chunk) > 0) {
        EXPECT_LE(part.size(), chunk);
        for (Sample& sample : part) all.push_back(std::move(sample));
    }
    return all;
}

// A text read as a file of the given display name (its extension counts).
struct TextFile {
    std::string text;
    std::string name = "text.cgats";
    Options options{};
};
inline std::vector<Sample> ReadText(const TextFile& file, std::vector<std::string>* warnings = nullptr,
                                    FileInfo* info = nullptr) {
    Options options = file.options;
    options.displayName = file.name;
    Reader reader(file.text.data(), file.text.size(), options);
    std::vector<Sample> samples = ReadAll(reader);
    if (warnings != nullptr) *warnings = reader.Warnings();
    if (info != nullptr) *info = reader.Info();
    return samples;
}

// The ReadError of a call, or a failed expectation when there is none.
inline ReadError ErrorOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const ReadError& error) {
        return error;
    }
    ADD_FAILURE() << "no ReadError";
    return ReadError("", 0, "", "");
}

// Whether every part occurs in the text.
inline ::testing::AssertionResult Mentions(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) {
        if (text.find(part) == std::string::npos) {
            return ::testing::AssertionFailure() << "'" << part << "' not in: " << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// Every sample of a file on the 36-band grid as reflectance factors.
inline std::vector<std::array<float, 36>> FactorsOf(const std::string& path, const Options& options = {}) {
    Reader reader(path, options);
    const GridSelection selection(reader.Info(), kReflectanceGrid, "a reflectance spectrum");
    std::vector<std::array<float, 36>> spectra;
    for (const Sample& sample : ReadAll(reader)) {
        std::array<float, 36> values{};
        selection.Pick(sample, reader.Info().scale.divisor, values.data());
        spectra.push_back(values);
    }
    return spectra;
}

// A CGATS text of one table: fields, then the data lines as written.
inline std::string Cgats(const std::string& fields, std::size_t fieldCount, const std::vector<std::string>& data,
                         const std::string& keywords = "", const std::string& ending = "\n") {
    std::string text = "CGATS.17" + ending + keywords;
    text += "NUMBER_OF_FIELDS " + std::to_string(fieldCount) + ending;
    text += "BEGIN_DATA_FORMAT" + ending + fields + ending + "END_DATA_FORMAT" + ending;
    text += "NUMBER_OF_SETS " + std::to_string(data.size()) + ending + "BEGIN_DATA" + ending;
    for (const std::string& line : data) text += line + ending;
    return text + "END_DATA" + ending;
}

}  // namespace spektrel::readers::testing

#endif
