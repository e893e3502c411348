// The C interface as a host sees it through the shared library: handles,
// chunks, the grid step and faults, with nothing thrown across it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "spektrel_readers.h"

namespace {

// Drives the C functions over fixture files, memory buffers and a callback stream, and checks what
// a host gets back. Each pass opens a handle, may set threads or the resampling rule, then calls
// next for a chunk; the chunk functions read the chunk that next loaded last. Faults arrive as
// return codes, with their text kept in the handle, so an open that fails still yields a handle to
// ask and to close. ReadBlocks gathers a whole file through the block calls, which lets two
// sources be compared value by value.
std::string Fixture(const std::string& name) { return std::string(SPEKTREL_READERS_FIXTURES) + "/" + name; }

// Closes a handle however the test ends.
struct Handle {
    spektrel_readers_file* file;
    // Also runs when a failed ASSERT returns early from the test. A pointer belongs to one Handle
    // alone, since a second one would close it again.
    ~Handle() { spektrel_readers_close(file); }
};

TEST(ReadersCInterface, ReadsChunksOnTheGridAsFactors) {
    Handle handle{spektrel_readers_open(Fixture("chartread.ti3").c_str(), nullptr)};
    spektrel_readers_file* file = handle.file;
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(spektrel_readers_error(file), nullptr);
    EXPECT_EQ(spektrel_readers_format(file), SPEKTREL_READERS_FORMAT_ARGYLL);
    ASSERT_EQ(spektrel_readers_wavelength_count(file), 36u);
    EXPECT_EQ(spektrel_readers_wavelengths(file)[35], 730.0);
    EXPECT_EQ(spektrel_readers_scale_divisor(file), 100.0);
    EXPECT_EQ(spektrel_readers_scale_source(file), SPEKTREL_READERS_SCALE_SOURCE_DECLARATION);
    EXPECT_NE(std::strstr(spektrel_readers_scale_note(file), "SPECTRAL_NORM"), nullptr);

    std::vector<std::string> names;
    std::vector<float> factors;
    // Five samples in chunks of two arrive as 2, 2 and 1, and a further call returns 0 for the
    // end. A negative count is a fault, so it is tested before the end.
    for (;;) {
        const long count = spektrel_readers_next(file, 2);
        ASSERT_GE(count, 0) << spektrel_readers_error(file);
        if (count == 0) break;
        for (long i = 0; i < count; ++i) names.push_back(spektrel_readers_sample_name(file, static_cast<size_t>(i)));
        std::vector<float> chunk(static_cast<size_t>(count) * 36);
        // The return value is the number of bands per sample, 36 for 380 to 730 nm in steps of 10,
        // not the number of floats written. The buffer still has to hold count times 36.
        ASSERT_EQ(spektrel_readers_chunk_on_grid(file, 380, 730, 10, 1, chunk.data(), chunk.size()), 36);
        factors.insert(factors.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5"}));
    ASSERT_EQ(factors.size(), 5u * 36u);
    // Samples lie one after another, 36 values each, so index 36 is the first band of the second
    // sample, A2.
    EXPECT_EQ(factors[36], 0.0512f);
    EXPECT_EQ(spektrel_readers_sample_id(file, 0), nullptr);  // past the last chunk
    EXPECT_EQ(spektrel_readers_warning_count(file), 0u);
}

TEST(ReadersCInterface, FaultsAreReportedNotThrown) {
    // The failed open gives a handle, not null. Both pointers are asserted before strstr, which
    // must not be given a null string.
    Handle missing{spektrel_readers_open("/no/such/file.cgats", nullptr)};
    ASSERT_NE(missing.file, nullptr);
    ASSERT_NE(spektrel_readers_error(missing.file), nullptr);
    EXPECT_NE(std::strstr(spektrel_readers_error(missing.file), "/no/such/file.cgats: cannot open"), nullptr);
    // A faulted handle answers -1 rather than 0, so a reading loop cannot take the fault for an
    // empty file.
    EXPECT_EQ(spektrel_readers_next(missing.file, 10), -1);
    EXPECT_EQ(spektrel_readers_wavelength_count(missing.file), 0u);

    const char text[] = "SAMPLE_ID,380,390\n1,50,nan\n";
    spektrel_readers_options options{SPEKTREL_READERS_FORMAT_AUTOMATIC, SPEKTREL_READERS_SCALE_PERCENT, nullptr,
                                     "bad.csv"};
    // The length is sizeof text - 1, which keeps the literal's closing NUL out of the data.
    Handle bad{spektrel_readers_open_memory(text, sizeof text - 1, &options)};
    // With the scale given nothing is read ahead: the fault comes with the sample.
    ASSERT_EQ(spektrel_readers_error(bad.file), nullptr);
    EXPECT_EQ(spektrel_readers_next(bad.file, 10), -1);
    ASSERT_NE(spektrel_readers_error(bad.file), nullptr);
    EXPECT_STREQ(spektrel_readers_error(bad.file), "bad.csv: line 2, sample '1': value 'nan' at 390 nm is not a finite number");
    EXPECT_EQ(spektrel_readers_error_line(bad.file), 2u);
    EXPECT_STREQ(spektrel_readers_error_sample(bad.file), "'1'");
    EXPECT_STREQ(spektrel_readers_error_message(bad.file), "value 'nan' at 390 nm is not a finite number");

    options.format = 99;
    Handle unknown{spektrel_readers_open_memory(text, sizeof text - 1, &options)};
    EXPECT_NE(std::strstr(spektrel_readers_error(unknown.file), "unknown format code 99"), nullptr);

    // A grid the file does not cover, and too little room, fault the handle.
    const char good[] = "SAMPLE_ID,380,390\n1,50,60\n";
    Handle narrow{spektrel_readers_open_memory(good, sizeof good - 1, nullptr)};
    ASSERT_EQ(spektrel_readers_next(narrow.file, 10), 1);
    float values[2];
    // One sample on the grid 380 and 390 needs two floats. The array has room for them, but the
    // call is told 1 and has to refuse by that number.
    EXPECT_EQ(spektrel_readers_chunk_on_grid(narrow.file, 380, 390, 10, 1, values, 1), -1);
    EXPECT_NE(std::strstr(spektrel_readers_error(narrow.file), "room for 1 values"), nullptr);

    // Null is accepted here: close returns, and error gives a text instead of a null pointer.
    spektrel_readers_close(nullptr);
    EXPECT_NE(spektrel_readers_error(nullptr), nullptr);
}

// A stream the host reads in pieces of at most `most` bytes, failing after `failAfter` bytes when set.
struct HostStream {
    std::string bytes;
    std::size_t most = 1000;
    std::size_t at = 0;
    std::size_t calls = 0;
    // The default npos is larger than any position reached, so the stream never fails unless a
    // test sets a limit.
    std::size_t failAfter = std::string::npos;
    // Static, so that it can be passed as a plain C function pointer; the stream itself comes back
    // through context. It returns the bytes copied, 0 at the end and -1 for a fault.
    static long Read(void* context, char* buffer, size_t size) {
        HostStream& stream = *static_cast<HostStream*>(context);
        ++stream.calls;
        // Tested on the position before the copy, so a read that starts below failAfter is served
        // in full and the next one fails.
        if (stream.at >= stream.failAfter) return -1;
        // The smallest of the caller's room, the piece limit and what is left. At the end the last
        // is 0, which becomes the end-of-stream answer.
        const std::size_t count = std::min({size, stream.most, stream.bytes.size() - stream.at});
        std::memcpy(buffer, stream.bytes.data() + stream.at, count);
        stream.at += count;
        return static_cast<long>(count);
    }
};

// Every chunk's ids and names, lines and values as the block calls hand them over.
struct Blocks {
    std::vector<std::string> texts;  // id, name, id, name, ...
    std::vector<size_t> lines;
    std::vector<double> values;
    std::string error;
};
// Reads until the end or the first fault and keeps the chunks that came before the fault; an empty
// error means the end was reached.
Blocks ReadBlocks(spektrel_readers_file* file, size_t threads) {
    Blocks blocks;
    EXPECT_EQ(spektrel_readers_set_threads(file, threads), 0);
    const size_t width = spektrel_readers_wavelength_count(file);
    for (;;) {
        // Asks for up to 700 samples: 100000 rows give 142 full chunks and a last one of 600.
        const long count = spektrel_readers_next(file, 700);
        if (count < 0) {
            blocks.error = spektrel_readers_error(file);
            break;
        }
        if (count == 0) break;
        // With no buffer the call only reports the bytes needed. The x filling below makes a write
        // by the short call visible.
        const size_t bytes = spektrel_readers_chunk_texts(file, nullptr, 0);
        std::string text(bytes, 'x');
        EXPECT_EQ(spektrel_readers_chunk_texts(file, &text[0], bytes - 1), bytes);  // too small: nothing written
        EXPECT_EQ(text, std::string(bytes, 'x'));
        EXPECT_EQ(spektrel_readers_chunk_texts(file, &text[0], bytes), bytes);
        // Steps over texts that each end in a NUL. The last one needs its NUL too: without it find
        // returns npos, the position wraps to 0 and the loop does not end.
        for (size_t at = 0; at < text.size(); at = text.find('\0', at) + 1) blocks.texts.push_back(text.c_str() + at);
        std::vector<size_t> lines(static_cast<size_t>(count));
        // Room for one line too few is refused with -1, where the texts call answers with the size
        // needed.
        EXPECT_EQ(spektrel_readers_chunk_lines(file, lines.data(), lines.size() - 1), -1);
        EXPECT_EQ(spektrel_readers_chunk_lines(file, lines.data(), lines.size()), count);
        blocks.lines.insert(blocks.lines.end(), lines.begin(), lines.end());
        std::vector<double> values(static_cast<size_t>(count) * width);
        EXPECT_EQ(spektrel_readers_chunk_values(file, values.data(), values.size()), static_cast<long>(values.size()));
        blocks.values.insert(blocks.values.end(), values.begin(), values.end());
    }
    return blocks;
}

// A host's stream is read in blocks as the rows are parsed, never whole
// first; on any thread count it gives what the path gives, and a host's
// read fault is a fault of the file.
TEST(ReadersCInterface, StreamsThreadsAndChunkBlocks) {
    HostStream stream;
    stream.bytes = "SAMPLE_ID,SAMPLE_NAME,380,390\n";
    for (int row = 1; row <= 100000; ++row) {
        // The name holds a comma inside quotes, so a plain split at commas would shift the values.
        stream.bytes += "id" + std::to_string(row) + ",\"name, " + std::to_string(row % 9) + "\"," +
                        std::to_string(row % 90) + ".25,7\n";
    }
    spektrel_readers_options options{};
    options.display_name = "host.csv";
    Handle streamed{spektrel_readers_open_stream(&HostStream::Read, &stream, &options)};
    ASSERT_EQ(spektrel_readers_error(streamed.file), nullptr);
    EXPECT_STREQ(spektrel_readers_path(streamed.file), "host.csv");
    EXPECT_LT(stream.at, stream.bytes.size() / 2);  // the header and the rows that decide the scale
    const Blocks fromStream = ReadBlocks(streamed.file, 4);
    EXPECT_EQ(fromStream.error, "");
    // A call hands over at most 1000 bytes, so reading to the end takes more calls than the size
    // divided by 1000.
    EXPECT_GT(stream.calls, stream.bytes.size() / stream.most);
    ASSERT_EQ(fromStream.texts.size(), 200000u);
    EXPECT_EQ(fromStream.texts[2 * 99999], "id100000");
    EXPECT_EQ(fromStream.texts[2 * 99999 + 1], "name, 1");
    // The last row is 100000, one line further down because of the header. Its first value is
    // 100000 % 90 = 10 with .25 added.
    EXPECT_EQ(fromStream.lines[99999], 100001u);
    EXPECT_EQ(fromStream.values[2 * 99999], 10.25);

    // The same bytes from memory on one thread: a difference would come from the stream or from
    // the four threads.
    Handle memory{spektrel_readers_open_memory(stream.bytes.data(), stream.bytes.size(), &options)};
    const Blocks fromMemory = ReadBlocks(memory.file, 1);
    EXPECT_EQ(fromMemory.texts, fromStream.texts);
    EXPECT_EQ(fromMemory.lines, fromStream.lines);
    EXPECT_EQ(fromMemory.values, fromStream.values);

    HostStream failing = stream;
    // The copy carries the used-up position of the first run, so it goes back to the start.
    failing.at = 0;
    // Over half of the roughly 2.6 million bytes, so the open succeeds and the fault comes while
    // rows are read.
    failing.failAfter = 1500000;
    Handle broken{spektrel_readers_open_stream(&HostStream::Read, &failing, &options)};
    ASSERT_EQ(spektrel_readers_error(broken.file), nullptr);
    const Blocks cut = ReadBlocks(broken.file, 4);
    EXPECT_NE(cut.error.find("host.csv: cannot read the stream"), std::string::npos) << cut.error;

    Handle none{spektrel_readers_open_stream(nullptr, nullptr, nullptr)};
    EXPECT_NE(std::strstr(spektrel_readers_error(none.file), "no read function"), nullptr);
    EXPECT_EQ(spektrel_readers_set_threads(none.file, 2), -1);
}

// A light source on 5 nm read by the band by default, or by the point rule
// when asked; a 400-700 nm file extended with its note and wavelengths.
TEST(ReadersCInterface, ResamplesByTheRuleAskedAndSaysHow) {
    std::string lamp = "nm,L\n";
    for (int w = 380; w <= 730; w += 5) lamp += std::to_string(w) + "," + (w == 545 ? "9" : "1") + "\n";
    spektrel_readers_options power{SPEKTREL_READERS_FORMAT_AUTOMATIC, SPEKTREL_READERS_SCALE_NOT_REFLECTANCE, nullptr,
                                   "lamp.csv"};
    struct Case {
        int asked;
        int used;
        float at540;
    };
    // By the band, the value at 545 nm counts a quarter at 540: 0.75 * 1 + 0.25 * 9 = 3. The point
    // rule takes the 1 at 540 itself. The rule reported is the one used, so automatic comes back
    // as band.
    for (const Case& c : {Case{SPEKTREL_READERS_RESAMPLE_AUTOMATIC, SPEKTREL_READERS_RESAMPLE_BAND, 3.0f},
                          Case{SPEKTREL_READERS_RESAMPLE_BAND, SPEKTREL_READERS_RESAMPLE_BAND, 3.0f},
                          Case{SPEKTREL_READERS_RESAMPLE_POINT, SPEKTREL_READERS_RESAMPLE_POINT, 1.0f}}) {
        Handle handle{spektrel_readers_open_memory(lamp.data(), lamp.size(), &power)};
        ASSERT_EQ(spektrel_readers_set_resampling(handle.file, c.asked, -1), 0);
        EXPECT_EQ(spektrel_readers_resampling(handle.file, 380, 730, 10), c.used);
        EXPECT_NE(std::strstr(spektrel_readers_resampling_note(handle.file), "380 to 730 nm in 5 nm steps (71 values)"),
                  nullptr);
        ASSERT_EQ(spektrel_readers_next(handle.file, 10), 1);
        float values[36];
        ASSERT_EQ(spektrel_readers_chunk_on_grid(handle.file, 380, 730, 10, 1, values, 36), 36);
        // Index 16 on the grid is 380 + 16 * 10 = 540 nm; index 33 of the file's own 5 nm values
        // is 545 nm.
        EXPECT_EQ(values[16], c.at540);
        // The file's own values stay beside the resampled ones.
        EXPECT_EQ(spektrel_readers_wavelength_count(handle.file), 71u);
        EXPECT_EQ(spektrel_readers_sample_values(handle.file, 0)[33], 9.0);
    }

    std::string shortRange = "SAMPLE_ID";
    for (int w = 400; w <= 700; w += 10) shortRange += "," + std::to_string(w);
    shortRange += "\nS";
    for (int w = 400; w <= 700; w += 10) shortRange += "," + std::to_string(w / 1000.0);
    shortRange += "\n";
    Handle extended{spektrel_readers_open_memory(shortRange.data(), shortRange.size(), nullptr)};
    EXPECT_EQ(spektrel_readers_resampling(extended.file, 380, 730, 10), SPEKTREL_READERS_RESAMPLE_POINT);
    // The grid has 380, 390, 710, 720 and 730 nm outside the file's 400 to 700. The far end needs
    // 30 nm, so the limit of 10 set below is too small.
    ASSERT_EQ(spektrel_readers_extended_count(extended.file), 5u);
    EXPECT_EQ(spektrel_readers_extended_wavelengths(extended.file)[0], 380.0);
    EXPECT_EQ(spektrel_readers_extended_wavelengths(extended.file)[4], 730.0);
    EXPECT_NE(std::strstr(spektrel_readers_resampling_note(extended.file), "380 and 390 nm extended"), nullptr);
    // Less extension allowed: refused, naming the option.
    ASSERT_EQ(spektrel_readers_set_resampling(extended.file, SPEKTREL_READERS_RESAMPLE_AUTOMATIC, 10), 0);
    EXPECT_EQ(spektrel_readers_resampling(extended.file, 380, 730, 10), -1);
    EXPECT_NE(std::strstr(spektrel_readers_error(extended.file), "--extend 30"), nullptr);

    Handle unknown{spektrel_readers_open_memory(lamp.data(), lamp.size(), &power)};
    EXPECT_EQ(spektrel_readers_set_resampling(unknown.file, 7, -1), -1);
    EXPECT_NE(std::strstr(spektrel_readers_error(unknown.file), "unknown resampling rule code 7"), nullptr);
}

// An ArgyllCMS lamp file declares SPECTRAL_NORM, a reflectance scale: read as
// power it is taken as written and by the band rule, read as reflectance it is
// divided by the declaration and taken at each 10 nm point.
TEST(ReadersCInterface, PowerIgnoresTheReflectanceScaleOfTheFile) {
    std::string lamp = "SPECT\n\nKEYWORD \"SPECTRAL_BANDS\"\nSPECTRAL_BANDS \"81\"\nKEYWORD \"SPECTRAL_START_NM\"\n"
                       "SPECTRAL_START_NM \"380.000000\"\nKEYWORD \"SPECTRAL_END_NM\"\nSPECTRAL_END_NM \"780.000000\"\n"
                       "KEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"30.00\"\n\nNUMBER_OF_FIELDS 81\nBEGIN_DATA_FORMAT\n";
    for (int w = 380; w <= 780; w += 5) lamp += "SPEC_" + std::to_string(w) + " ";
    lamp += "\nEND_DATA_FORMAT\n\nNUMBER_OF_SETS 1\nBEGIN_DATA\n";
    for (int w = 380; w <= 780; w += 5) lamp += (w == 545 ? "24 " : "6 ");
    lamp += "\nEND_DATA\n";
    const spektrel_readers_options power{SPEKTREL_READERS_FORMAT_AUTOMATIC, SPEKTREL_READERS_SCALE_NOT_REFLECTANCE,
                                         nullptr, "F8.sp"};
    struct Case {
        const spektrel_readers_options* options;
        double divisor;
        int scaleSource;
        int rule;
        float at540, at550;  // 545 nm holds the line
    };
    // As power, 540 and 550 nm both take a quarter of the line: 0.75 * 6 + 0.25 * 24 = 10.5. As
    // reflectance, the 6 at each point is divided by 30, giving 0.2, and the line at 545 is not
    // seen.
    for (const Case& c :
         {Case{&power, 1.0, SPEKTREL_READERS_SCALE_SOURCE_CALLER, SPEKTREL_READERS_RESAMPLE_BAND, 10.5f, 10.5f},
          Case{nullptr, 30.0, SPEKTREL_READERS_SCALE_SOURCE_DECLARATION, SPEKTREL_READERS_RESAMPLE_POINT, 0.2f,
               0.2f}}) {
        Handle handle{spektrel_readers_open_memory(lamp.data(), lamp.size(), c.options)};
        ASSERT_EQ(spektrel_readers_error(handle.file), nullptr);
        EXPECT_EQ(spektrel_readers_format(handle.file), SPEKTREL_READERS_FORMAT_ARGYLL);
        EXPECT_EQ(spektrel_readers_scale_divisor(handle.file), c.divisor);
        EXPECT_EQ(spektrel_readers_scale_source(handle.file), c.scaleSource);
        EXPECT_EQ(spektrel_readers_resampling(handle.file, 380, 730, 10), c.rule);
        ASSERT_EQ(spektrel_readers_next(handle.file, 10), 1);
        float values[36];
        ASSERT_EQ(spektrel_readers_chunk_on_grid(handle.file, 380, 730, 10, 1, values, 36), 36);
        EXPECT_FLOAT_EQ(values[16], c.at540);
        EXPECT_FLOAT_EQ(values[17], c.at550);
        EXPECT_EQ(spektrel_readers_warning_count(handle.file), 0u);
    }
}

TEST(ReadersCInterface, UserIlluminant) {
    float power[SPEKTREL_READERS_USER_ILLUMINANT_POINTS] = {};
    // Filled beforehand, so the empty string expected after success proves that the call wrote it.
    char message[256] = "unchanged";
    ASSERT_EQ(spektrel_readers_read_user_illuminant(Fixture("user_illuminant_d65.csv").c_str(), power, message,
                                                     sizeof message),
              0)
        << message;
    EXPECT_STREQ(message, "");
    EXPECT_EQ(power[0], 0.0341f);
    EXPECT_EQ(power[96], 63.3828f);
    char small[16];
    EXPECT_EQ(spektrel_readers_read_user_illuminant(Fixture("chartread.ti3").c_str(), power, small, sizeof small),
              -1);
    // A length of 15 in a buffer of 16 shows that the long message was cut to fit and still ended
    // with a NUL.
    EXPECT_EQ(std::strlen(small), sizeof small - 1);
}

}  // namespace
