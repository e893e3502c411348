// The encoding of a file, told from its first bytes the same way whether it
// comes from a path, a stream or memory: UTF-16 CxF3 documents read as their
// UTF-8 originals; UTF-32, UTF-16 twice over and binary data refused by name.
// (UTF-16 CGATS and CSV files: utf16_source_test.cpp.)
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;
using testing::ReadAll;
using testing::Widened;

// Every way a host hands the readers bytes.
std::vector<Sample> ReadEveryWay(const std::string& bytes, const std::string& name, const Options& options,
                                 std::vector<std::string>* errors) {
    // Reads the bytes from a path, a stream and memory in turn. A refusal adds one message to
    // errors and the next way is still tried, so three messages mean that every way refused. The
    // samples returned are those read from the path.
    testing::TemporaryDirectory directory;
    const std::string path = directory.Write(name, bytes);
    std::vector<Sample> first;
    for (int way = 0; way < 3; ++way) {
        Options named = options;
        // A stream or a block of memory has no file name, so it is given one for its messages; the
        // path brings its own.
        if (way > 0) named.displayName = name;
        try {
            // Declared before the reader so that it is destroyed after it.
            std::istringstream stream(bytes);
            Reader reader = way == 0   ? Reader(path, named)
                            : way == 1 ? Reader(stream, named)
                                       : Reader(bytes.data(), bytes.size(), named);
            std::vector<Sample> samples = ReadAll(reader);
            if (way == 0) first = samples;
            // The other ways are held to the count read from the path. If the path was refused,
            // first is still empty, and a later way that does read samples fails here.
            EXPECT_EQ(samples.size(), first.size()) << way;
        } catch (const ReadError& error) {
            errors->push_back(error.what());
        }
    }
    return first;
}

TEST(Encoding, Utf16DocumentsReadAsTheirUtf8Originals) {
    // Opened as binary so that the bytes arrive without any conversion of line ends.
    std::ifstream file(Fixture("conditions.cxf"), std::ios::binary);
    std::string original((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A name that is not ASCII, to see the conversion.
    original.replace(original.find("white tile"), 10, "wei\xC3\x9F \xE2\x82\xAC");
    Options m1;
    m1.colorSpecification = "M1";
    std::vector<std::string> errors;
    // The UTF-8 text read in the same three ways is the measure for every variant below.
    const std::vector<Sample> expected = ReadEveryWay(original, "original.cxf", m1, &errors);
    for (const bool littleEndian : {true, false}) {
        for (const bool mark : {true, false}) {
            // A UTF-16 document may still declare UTF-8, as happens when only its bytes were
            // converted. The bytes decide, so both declarations must read alike.
            for (const char* declared : {"UTF-8", "UTF-16"}) {
                SCOPED_TRACE(std::string(littleEndian ? "LE" : "BE") + (mark ? " with a mark, " : ", ") + declared);
                std::string text = original;
                text.replace(text.find("UTF-8"), 5, declared);
                // Errors add up over calls, so each variant starts from an empty list. This also
                // drops those of the UTF-8 reading in a build without the CxF3 reader.
                errors.clear();
                // Named .txt: the content, not the name, tells the format.
                const std::vector<Sample> samples =
                    ReadEveryWay(Widened(text, 2, littleEndian, mark), "wide.txt", m1, &errors);
                // Without that reader the test can still check that the wide text is recognised as
                // CxF3 in all three ways.
                if (!testing::kReadsCxf3) {
                    ASSERT_EQ(errors.size(), 3u);
                    for (const std::string& error : errors) EXPECT_TRUE(Mentions(error, {"a CxF3 document"}));
                    continue;
                }
                ASSERT_TRUE(errors.empty()) << errors.front();
                ASSERT_EQ(samples.size(), expected.size());
                for (std::size_t i = 0; i < samples.size(); ++i) {
                    EXPECT_EQ(samples[i].id, expected[i].id);
                    EXPECT_EQ(samples[i].name, expected[i].name);
                    EXPECT_EQ(samples[i].line, expected[i].line);
                    EXPECT_EQ(samples[i].values, expected[i].values);
                }
                // Checked against the bytes themselves, since a conversion that went wrong the
                // same way in both readings would pass the comparison above.
                EXPECT_EQ(samples[0].name, "wei\xC3\x9F \xE2\x82\xAC");
            }
        }
    }
}

// Holds NUL bytes, so its length must come from sizeof, less one for the terminator. Taken as a C
// string it would end at the first NUL, after 8 bytes.
constexpr char kPngHeader[] = "\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x10\0\0\0\x10\x08\x06\0\0\0";

TEST(Encoding, Utf32TextAndBinaryDataAreRefusedByName) {
    const std::string csv = "SAMPLE_ID,380,390\n1,0.5,0.5\n";
    const std::string cgats =
        "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\nSAMPLE_ID SPECTRAL_NM380 "
        "SPECTRAL_NM390\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\n1 50 50\nEND_DATA\n";
    const std::string cxf = "<?xml version=\"1.0\"?><cc:CxF/>";
    // The cases that force CxF3 are not skipped in a build without its reader: the encoding has to
    // be refused before the format matters.
    Options forcedCxf;
    forcedCxf.format = Format::Cxf3;
    Options forcedCsv;
    forcedCsv.format = Format::Csv;
    struct Case {
        const char* what;
        std::string bytes;
        Options options;
        std::string message;
    };
    // The counts in the messages show that only the start of a file is examined: 4096 bytes of the
    // 100,000, but all 10 of the shortest. In the first case the inner text is widened without a
    // mark and the outer with one, so the second layer must be told from its bytes alone.
    const std::vector<Case> cases = {
        {"UTF-16 CSV saved as UTF-16 again", Widened(Widened(csv, 2, true, false), 2, true, true), {},
         "the file is UTF-16 text whose characters are UTF-16 (little-endian) text again"},
        {"UTF-32 CxF3", Widened(cxf, 4, true, true), forcedCxf, "the file is UTF-32 (little-endian) text"},
        {"a UTF-32 document read as CSV", Widened(cxf, 4, true, false), forcedCsv,
         "the file is UTF-32 (little-endian) text"},
        {"UTF-32 CGATS", Widened(cgats, 4, false, true), {}, "the file is UTF-32 (big-endian) text; the readers take"},
        {"UTF-32 CSV without a mark", Widened(csv, 4, false, false), {}, "the file is UTF-32 (big-endian) text"},
        {"NUL bytes",
         std::string(100000, '\0'),
         {},
         "the file holds binary data, not text: 4096 of its first 4096 bytes are NUL bytes"},
        {"NUL bytes read as CxF3", std::string(10, '\0'), forcedCxf,
         "the file holds binary data, not text: 10 of its first 10 bytes are NUL bytes"},
        {"an image",
         // The signature and header of a PNG image: 29 bytes, 12 of them NUL.
         std::string(kPngHeader, sizeof kPngHeader - 1),
         {},
         "the file holds binary data, not text: 12 of its first 29 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> errors;
        ReadEveryWay(c.bytes, "wide.csv", c.options, &errors);
        // One refusal for each way of reading. Fewer would mean that some way took the bytes for
        // text.
        ASSERT_EQ(errors.size(), 3u);
        for (const std::string& error : errors) EXPECT_TRUE(Mentions(error, {"wide.csv: " + c.message}));
    }
}

}  // namespace
}  // namespace spektrel::readers
