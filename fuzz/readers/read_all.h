// What every reader target checks of any input: it is read to its end or
// refused with a ReadError, and whatever is read keeps the readers' promises.
// The bytes are read from libFuzzer's own exactly sized buffer, so
// AddressSanitizer stops any read outside the input.
#ifndef SPEKTREL_FUZZ_READERS_READ_ALL_H
#define SPEKTREL_FUZZ_READERS_READ_ALL_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "spektrel_readers.hpp"
#include "spektrel_readers_text.hpp"

namespace spektrel_fuzz {

// Stops the run with a message: an invariant does not hold.
[[noreturn]] inline void Broken(const char* what) {
    std::fprintf(stderr, "reader invariant broken: %s\n", what);
    std::abort();
}

// The first byte picks the caller's scale, the CxF3 colour specification,
// whether the values are reflectance, whether the format is found from the
// content and whether the file is UTF-16; the rest is the file.
inline void ReadAll(const std::uint8_t* data, std::size_t size, spektrel::readers::Format format) {
    using namespace spektrel::readers;
    if (size == 0) return;
    Options options;
    options.format = format;
    options.displayName = "fuzz";
    const std::uint8_t choice = data[0];
    if (choice % 3 == 1) options.scale = Scale::Percent;
    if (choice % 3 == 2) options.scale = Scale::Factor;
    if ((choice / 3) % 3 == 1) options.colorSpecification = "M1";
    if ((choice / 3) % 3 == 2) options.colorSpecification = "CS_M2";
    if ((choice / 9) % 2 == 1) options.reflectance = false;
    // Sometimes the format is found from the content, as for a file named on the command line.
    if ((choice / 18) % 2 == 1) options.format = Format::Automatic;
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t length = size - 1;
    // Sometimes the rest is UTF-16 after a byte-order mark, as spreadsheets
    // save text: the decoder on any code units (pairs, unpaired surrogates,
    // an odd last byte). Each of its lines ends at a CR or LF byte, so the
    // count below still bounds them.
    std::vector<char> wide;
    if ((choice / 36) % 2 == 1) {
        wide.reserve(length + 2);
        wide.push_back('\xFF');
        wide.push_back('\xFE');
        wide.insert(wide.end(), bytes, bytes + length);
        bytes = wide.data();
        length = wide.size();
    }
    // A line of the file cannot lie past its last byte.
    std::size_t lines = 1;
    for (std::size_t i = 0; i < length; ++i) lines += bytes[i] == '\n' || bytes[i] == '\r';
    try {
        Reader reader(bytes, length, options);
        const FileInfo& info = reader.Info();
        if (info.wavelengths.empty() || info.wavelengths.size() > Limits::kMostWavelengths) Broken("wavelength count");
        for (std::size_t i = 1; i < info.wavelengths.size(); ++i) {
            if (!(info.wavelengths[i] > info.wavelengths[i - 1])) Broken("wavelengths do not ascend");
        }
        if (!(info.scale.divisor > 0.0) || !std::isfinite(info.scale.divisor) || info.scale.note.empty()) {
            Broken("scale decision");
        }
        std::vector<Sample> chunk;
        std::size_t position = 0;
        std::vector<float> grid;
        std::optional<Resampler> selection;
        try {
            selection.emplace(info, kReflectanceGrid, ResampleOptions{}, "a reflectance spectrum");
            grid.resize(selection->Points());
        } catch (const ReadError&) {
        }
        while (reader.ReadChunk(chunk, 7) > 0) {
            if (chunk.size() > 7) Broken("chunk larger than asked");
            for (const Sample& sample : chunk) {
                if (sample.values.size() != info.wavelengths.size()) Broken("values not one per wavelength");
                for (double value : sample.values) {
                    if (!std::isfinite(value) || std::fabs(value) > Limits::kLargestValue) Broken("value not finite");
                }
                if (sample.position != ++position) Broken("positions not consecutive");
                if (sample.line > lines) Broken("line past the end of the input");
                std::string id = sample.id, name = sample.name;
                if (id.empty() || ReplaceInvalidText(id) || ReplaceInvalidText(name)) Broken("names not safe text");
                if (selection) selection->Apply(sample, info.scale.divisor, grid.data());
            }
        }
        if (position == 0) Broken("a file without samples was accepted");
        if (reader.Warnings().size() > 101) Broken("warnings unbounded");
    } catch (const ReadError& error) {
        const std::string message = error.what();
        if (message.compare(0, 6, "fuzz: ") != 0) Broken("message does not name the file");
        if (error.Line() > lines) Broken("error line past the end of the input");
    }
}

}  // namespace spektrel_fuzz

#endif
