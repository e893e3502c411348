// Helpers of the reader tests: fixture paths, reading a whole file or text,
// and expecting a ReadError with given parts.
#ifndef SPEKTREL_TESTS_READERS_SUPPORT_H
#define SPEKTREL_TESTS_READERS_SUPPORT_H

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "spektrel_readers.hpp"

namespace spektrel::readers::testing {

// Whether this build reads CxF3: a build for a target without expat (the
// Windows cross builds) refuses CxF3 documents instead.
inline constexpr bool kReadsCxf3 = SPEKTREL_READERS_CXF3 != 0;
inline constexpr const char* kNoCxf3Reason = "this build has no CxF3 reader (no expat for its target)";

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

// Every colour of a CIELAB file, read to its end.
inline std::vector<LabSample> ReadAll(LabReader& reader) {
    std::vector<LabSample> samples;
    LabSample sample;
    while (reader.Next(sample)) samples.push_back(sample);
    return samples;
}

// A directory of its own under the system's temporary directory, removed
// with its content. Paths are UTF-8, as the readers take them.
struct TemporaryDirectory {
    std::filesystem::path path;
    TemporaryDirectory() {
        std::random_device random;
        const std::filesystem::path base = std::filesystem::temp_directory_path();
        do {
            path = base / ("spektrel-readers-" + std::to_string(random()));
        } while (!std::filesystem::create_directory(path));
    }
    ~TemporaryDirectory() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    // The UTF-8 path of an entry.
    std::string Path(const std::string& name) const { return (path / std::filesystem::u8path(name)).u8string(); }
    std::string Path() const { return path.u8string(); }
    // Writes the bytes to a file of the directory; its UTF-8 path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::ofstream file(path / std::filesystem::u8path(name), std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        EXPECT_TRUE(file.good()) << name;
        return Path(name);
    }
};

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
    const Resampler resampler(reader.Info(), kReflectanceGrid, {}, "a reflectance spectrum");
    std::vector<std::array<float, 36>> spectra;
    for (const Sample& sample : ReadAll(reader)) {
        std::array<float, 36> values{};
        resampler.Apply(sample, reader.Info().scale.divisor, values.data());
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

// UTF-8 text as UTF-16 (`width` 2, characters beyond the Basic Multilingual
// Plane as surrogate pairs) or UTF-32 (`width` 4), with or without a
// byte-order mark.
inline std::string Widened(const std::string& text, int width, bool littleEndian, bool mark) {
    std::vector<char32_t> code;
    if (mark) code.push_back(0xFEFF);
    for (std::size_t at = 0; at < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[at]);
        const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        char32_t value = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
        for (int i = 1; i < length; ++i) value = (value << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
        if (width == 2 && value >= 0x10000) {
            code.push_back(0xD800 + ((value - 0x10000) >> 10));
            code.push_back(0xDC00 + ((value - 0x10000) & 0x3FF));
        } else {
            code.push_back(value);
        }
        at += static_cast<std::size_t>(length);
    }
    std::string bytes;
    for (const char32_t value : code) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (littleEndian ? i : width - 1 - i);
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }
    return bytes;
}

}  // namespace spektrel::readers::testing

#endif
