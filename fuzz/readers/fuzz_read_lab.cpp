// The reader of CIELAB colours (CGATS and CSV files of standards) on any
// bytes: read to the end or refused naming the file, never a crash; every
// colour finite, in file order, with safe names and a line inside the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "read_all.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace spektrel::readers;
    if (size == 0) return 0;
    Options options;
    options.displayName = "fuzz";
    // The first byte: the format found from the content, or CSV, or CGATS.
    const Format formats[] = {Format::Automatic, Format::Csv, Format::Cgats};
    options.format = formats[data[0] % 3];
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;
    std::size_t lines = 1;
    for (std::size_t i = 0; i < length; ++i) lines += bytes[i] == '\n' || bytes[i] == '\r';
    try {
        LabReader reader(bytes, length, options);
        LabSample sample;
        std::size_t position = 0;
        while (reader.Next(sample)) {
            for (const double value : sample.lab) {
                if (!std::isfinite(value) || std::fabs(value) > Limits::kLargestValue) {
                    spektrel_fuzz::Broken("value not finite");
                }
            }
            if (sample.position != ++position) spektrel_fuzz::Broken("positions not consecutive");
            if (sample.line > lines) spektrel_fuzz::Broken("line past the end of the input");
            std::string id = sample.id, name = sample.name;
            if (id.empty() || ReplaceInvalidText(id) || ReplaceInvalidText(name)) {
                spektrel_fuzz::Broken("names not safe text");
            }
        }
        if (reader.Warnings().size() > 101) spektrel_fuzz::Broken("warnings unbounded");
    } catch (const ReadError& error) {
        if (std::string(error.what()).compare(0, 6, "fuzz: ") != 0) spektrel_fuzz::Broken("message does not name the file");
        if (error.Line() > lines) spektrel_fuzz::Broken("error line past the end of the input");
    }
    return 0;
}
