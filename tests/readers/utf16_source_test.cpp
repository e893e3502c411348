// UTF-16 CGATS, ArgyllCMS and CSV files, as spreadsheets save "Unicode text"
// and some Windows tools write them: read as their UTF-8 originals, from a
// path, a stream and memory alike; what is no UTF-16 shown where it is; a
// line beyond the bound refused without reading the file whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "input.h"
#include "reader_test_support.h"
#include "trickle_bytes.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;
using testing::ReadAll;
using testing::TemporaryDirectory;
using testing::TrickleBytes;
using testing::Widened;

// Opened in binary mode, so line ends arrive exactly as stored on any platform. A fixture that
// cannot be opened gives an empty string rather than an error here; the caller's replacements or
// its check for samples then fail.
std::string FileText(const std::string& name) {
    std::ifstream file(Fixture(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Everything the decoder gives, read `outSize` bytes at a time from a source
// that gives `step` bytes at a time.
std::string Decoded(const std::string& bytes, bool bigEndian, std::size_t step, std::size_t outSize) {
    const std::unique_ptr<ByteSource> source = Utf16Text(std::make_unique<TrickleBytes>(bytes, step), bigEndian);
    std::string text;
    std::vector<char> buffer(outSize);
    // A read of 0 bytes ends the text, so the decoder may return 0 at the end alone. With
    // `outSize` 1, the four UTF-8 bytes of one emoji have to come out over four calls, the rest
    // being held between them.
    for (std::size_t got; (got = source->Read(buffer.data(), buffer.size())) != 0;) text.append(buffer.data(), got);
    return text;
}

TEST(Utf16Text, DecodesWhateverTheReadSizes) {
    // The byte strings carry explicit lengths because they contain zero bytes, at which a plain
    // literal would stop. Literals such as "\xD8" "A" are split because A is a hex digit and would
    // otherwise join the escape.
    const struct {
        const char* what;
        std::string bytes;
        bool bigEndian;
        // Each broken unit is expected as the byte FF, which can occur in no valid UTF-8, so a
        // later check of the text can still find the spot. A sound pair is joined: D83D DE00 gives
        // 10000 + (3D << 10) + 200 = 1F600 in hex.
        std::string text;
    } cases[] = {
        {"the Basic Multilingual Plane, a mark", std::string("\xFF\xFE" "a\0\xE9\0\xAC\x20\r\0\n\0", 12), false,
         "a\xC3\xA9\xE2\x82\xAC\r\n"},
        {"big-endian with a mark", std::string("\xFE\xFF\0a\x20\xAC", 6), true, "a\xE2\x82\xAC"},
        {"big-endian without one", std::string("\0a\0b", 4), true, "ab"},
        {"a mark only at the start", std::string("\xFF\xFE\xFF\xFEx\0", 6), false, "\xEF\xBB\xBFx"},
        {"a surrogate pair (U+1F600)", std::string("\x3D\xD8\x00\xDE", 4), false, "\xF0\x9F\x98\x80"},
        {"a high surrogate before a letter", std::string("\x3D\xD8" "A\0", 4), false, "\xFF" "A"},
        {"a lone low surrogate", std::string("\x00\xDE" "A\0", 4), false, "\xFF" "A"},
        {"a high surrogate at the end", std::string("A\0\x3D\xD8", 4), false, "A\xFF"},
        {"an odd last byte", std::string("A\0B", 3), false, "A\xFF"},
        {"a high surrogate and an odd byte", std::string("\xD8\x3D" "A", 3), true, "\xFF\xFF"},
        {"U+0000 kept", std::string("\0\0a\0", 4), false, std::string("\0a", 2)},
    };
    for (const auto& c : cases) {
        // Steps of 1 and 3 bytes cut code units and surrogate pairs in two, while 1 << 20 hands
        // over a whole case at once. The result must not depend on where the source pauses.
        for (const std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{1} << 20}) {
            // Buffers of 1 and 2 bytes are smaller than one three- or four-byte character, so a
            // character has to be split across reads.
            for (const std::size_t outSize : {std::size_t{1}, std::size_t{2}, std::size_t{5}, std::size_t{1} << 16}) {
                SCOPED_TRACE(std::string(c.what) + ", steps of " + std::to_string(step) + ", reads of " +
                             std::to_string(outSize));
                EXPECT_EQ(Decoded(c.bytes, c.bigEndian, step, outSize), c.text);
            }
        }
    }
    // Blocks of the source split pairs and code units at every place.
    std::string text;
    // Three characters take 4 + 2 + 2 = 8 bytes in UTF-16, and the whole comes to 106,668 bytes
    // before the mark. That is more than one source step of 65,535 or 65,537 bytes, and the
    // decoded text is also longer than one read of 65,536.
    for (int i = 0; i < 40000; ++i) text += i % 3 == 0 ? "\xF0\x9F\x98\x80" : i % 3 == 1 ? "\xE2\x82\xAC" : "z";
    const std::string wide = Widened(text, 2, true, true);
    // All three steps are odd, so a step can end in the middle of a code unit.
    for (const std::size_t step : {std::size_t{65535}, std::size_t{65537}, std::size_t{7}}) {
        SCOPED_TRACE(step);
        // The flag here means big-endian, the opposite sense of the third argument of `Widened`,
        // so false matches the little-endian bytes made above.
        EXPECT_EQ(Decoded(wide, false, step, 65536), text);
    }
}

// What one reader gave, kept by value so that it can be compared after the reader and its
// temporary file are gone.
struct Read {
    std::vector<Sample> samples;
    std::vector<std::string> warnings;
    Format format = Format::Automatic;
};

// The bytes read as the file `name` from a path, a stream and memory; the
// messages call it `name` all three ways.
std::vector<Read> ReadThreeWays(const std::string& bytes, const std::string& name, Options options) {
    TemporaryDirectory directory;
    const std::string path = directory.Write(name, bytes);
    // Warnings are compared as whole strings across the three ways, so they must not differ by the
    // temporary path. `options` is a copy, and the caller's stays as it was.
    options.displayName = name;
    std::vector<Read> reads;
    for (int way = 0; way < 3; ++way) {
        // Declared before the reader and so destroyed after it: a reader that still refers to the
        // stream finds it alive. `bytes` likewise outlives all three readers.
        std::istringstream stream(bytes);
        Reader reader = way == 0   ? Reader(path, options)
                        : way == 1 ? Reader(stream, options)
                                   : Reader(bytes.data(), bytes.size(), options);
        Read read;
        read.samples = ReadAll(reader);
        // Taken after the last sample, so that warnings raised while reading the samples are
        // included.
        read.warnings = reader.Warnings();
        read.format = reader.Info().format;
        reads.push_back(std::move(read));
    }
    return reads;
}

TEST(Utf16Files, ReadAsTheirUtf8Originals) {
    // As a spreadsheet saves "Unicode text": tabs, CRLF, UTF-16LE with a mark.
    // A name beyond the Basic Multilingual Plane, and one with a control
    // character (warned of); the largest value is warned of as either scale.
    std::string spreadsheet = FileText("rows_factor.csv");
    spreadsheet.replace(spreadsheet.find("white tile"), 10, "wei\xC3\x9F \xF0\x9F\x98\x80 tile");
    spreadsheet.replace(spreadsheet.find("mid grey"), 8, "mid\x07grey");
    // Copied before the separators change: this version keeps its commas and its line ends but has
    // the same two altered names.
    std::string commas = spreadsheet;
    for (std::size_t at = 0; (at = spreadsheet.find(',', at)) != std::string::npos;) spreadsheet[at] = '\t';
    // The step of 2 passes the CR and LF just written. A step of 1 would land on the same LF again
    // and the loop would not end.
    for (std::size_t at = 0; (at = spreadsheet.find('\n', at)) != std::string::npos; at += 2) {
        spreadsheet.replace(at, 1, "\r\n");
    }
    const std::string cgats = FileText("reference_percent.cgats");
    const std::string argyll = FileText("chartread.ti3");
    Options csv;
    csv.format = Format::Csv;
    const struct {
        const char* what;
        std::string original;
        int littleEndian;
        // Without a mark, nothing in the options states the encoding or its byte order, so the
        // reader has to find both from the bytes.
        bool mark;
        const char* name;  // the extension says nothing: the decoded content tells the format
        Options options;
        Format format;
    } cases[] = {
        {"a spreadsheet's Unicode text", spreadsheet, true, true, "export.txt", {}, Format::Csv},
        {"CSV in UTF-16BE without a mark", commas, false, false, "export.txt", {}, Format::Csv},
        {"CSV asked for", spreadsheet, false, true, "export.dat", csv, Format::Csv},
        {"CGATS", cgats, true, true, "chart.txt", {}, Format::Cgats},
        {"CGATS in UTF-16BE without a mark", cgats, false, false, "chart.txt", {}, Format::Cgats},
        {"ArgyllCMS", argyll, true, false, "chart.txt", {}, Format::Argyll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Read> expected = ReadThreeWays(c.original, c.name, c.options);
        const std::vector<Read> reads =
            ReadThreeWays(Widened(c.original, 2, c.littleEndian, c.mark), c.name, c.options);
        // Without this, two empty results would compare equal and the case would pass having
        // tested nothing.
        ASSERT_FALSE(expected[0].samples.empty());
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE(way == 0 ? "path" : way == 1 ? "stream" : "memory");
            const Read& read = reads[way];
            EXPECT_EQ(read.format, c.format);
            EXPECT_EQ(read.warnings, expected[0].warnings);
            ASSERT_EQ(read.samples.size(), expected[0].samples.size());
            for (std::size_t i = 0; i < read.samples.size(); ++i) {
                const Sample& sample = read.samples[i];
                const Sample& original = expected[0].samples[i];
                EXPECT_EQ(sample.id, original.id);
                EXPECT_EQ(sample.name, original.name);
                // Line numbers must count decoded lines, so a message points to the same place in
                // either encoding.
                EXPECT_EQ(sample.line, original.line);
                EXPECT_EQ(sample.position, original.position);
                EXPECT_EQ(sample.values, original.values);
            }
        }
        // Compared by content, so this holds for both cases made from the tabbed text. The checks
        // above show that the two encodings agree; these fix what the names must be.
        if (c.original == spreadsheet) {
            EXPECT_EQ(reads[0].samples[0].name, "wei\xC3\x9F \xF0\x9F\x98\x80 tile");
            EXPECT_EQ(reads[0].samples[2].name, "mid\xEF\xBF\xBDgrey");
            ASSERT_EQ(reads[0].warnings.size(), 2u);
        }
    }
}

TEST(Utf16Files, WhatIsNoUtf16IsShownWhereItIs) {
    // '~' marks where the UTF-16 bytes are replaced.
    const std::string text =
        "SAMPLE_ID\tnm380\tnm390\tnm400\tSAMPLE_NAME\r\n"
        "1\t0.5\t0.5\t0.5\tgood\r\n"
        "2\t0.5\t0.5\t0.5\t~\r\n";
    const std::string wide = Widened(text, 2, true, true);
    // Swaps the two bytes of the little-endian '~' for the faulty ones. The text is ASCII and has
    // a single '~', so the search cannot hit another place.
    const auto with = [&wide](const std::string& bytes, const std::string& end = std::string()) {
        std::string result = wide;
        result.replace(result.find(std::string("~\0", 2)), 2, bytes);
        return result + end;
    };
    std::string odd = with(std::string("e\0n\0d\0", 6));
    // The CRLF takes 4 bytes in UTF-16. With it gone, the single byte 'Z' directly follows the
    // name "end" instead of starting a fourth line, and half a code unit is left at the end of the
    // file.
    odd.resize(odd.size() - 4);  // the last CRLF
    odd += 'Z';
    const struct {
        const char* what;
        std::string bytes;
        std::string name;      // of the second sample
        std::string warning;   // its warning
    } cases[] = {
        {"an unpaired high surrogate", with(std::string("x\0\x00\xD8y\0", 6)), "x\xEF\xBF\xBDy",
         "faults.txt: line 3, sample '2': the name has bytes that are not UTF-8"},
        {"a lone low surrogate", with(std::string("\x00\xDC", 2)), "\xEF\xBF\xBD", "line 3, sample '2': the name"},
        {"an odd last byte", odd, "end\xEF\xBF\xBD",
         "line 3, sample '2': the name has bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Read> reads = ReadThreeWays(c.bytes, "faults.txt", {});
        for (const Read& read : reads) {
            ASSERT_EQ(read.samples.size(), 2u);
            // The fault passes through two steps: the decoder gives FF, then the check of the name
            // turns that byte into U+FFFD, written EF BF BD.
            EXPECT_EQ(read.samples[1].name, c.name);
            EXPECT_EQ(read.samples[1].line, 3u);
            ASSERT_EQ(read.warnings.size(), 1u);
            EXPECT_TRUE(Mentions(read.warnings[0], {c.warning}));
        }
    }
    // In a number it is no number, and the message names the line and the sample.
    std::string value = wide;
    // The search includes the tab and the '~' to find the last 5 of the second sample. Its value
    // 0.5 becomes "0." followed by the lone surrogate D800.
    value.replace(value.find(std::string("5\0\t\0~\0", 6)), 2, std::string("\x00\xD8", 2));
    const ReadError error = ErrorOf([&] { ReadThreeWays(value, "faults.txt", {}); });
    // The message is expected to show the bad byte as the four characters \xff, not as the raw
    // byte.
    EXPECT_TRUE(Mentions(error.what(), {"faults.txt: line 3, sample '2'", "\\xff"})) << error.what();
}

// A file of one endless UTF-16 line: refused at the bound on a line's
// length, after reading a bounded part of it.
class EndlessLine final : public std::streambuf {
public:
    // Fills the block with the UTF-16LE letter A and no line end.
    EndlessLine() {
        for (std::size_t i = 0; i < sizeof block_; i += 2) block_[i] = 'A', block_[i + 1] = '\0';
    }
    std::size_t handed = 0;

protected:
    // Called when the block is used up, it offers the same block again and does not report an end,
    // so a reader that wanted the whole input would not return. `handed` grows by whole blocks,
    // whether or not the reader uses all of one.
    int_type underflow() override {
        handed += sizeof block_;
        setg(block_, block_, block_ + sizeof block_);
        return traits_type::to_int_type(block_[0]);
    }

private:
    // An even size, so that blocks join without splitting a code unit.
    char block_[1 << 16];
};

TEST(Utf16Files, ALineBeyondTheBoundIsRefusedUnread) {
    const std::string expected = "line 1: the line is longer than " + std::to_string(Limits::kLongestLine) + " bytes";
    EndlessLine endless;
    std::istream stream(&endless);
    Options named;
    named.displayName = "endless.txt";
    EXPECT_TRUE(Mentions(ErrorOf([&] { Reader reader(stream, named); }).what(), {"endless.txt: " + expected}));
    // A letter takes 2 bytes here, so passing the bound needs about twice `kLongestLine` from the
    // stream. The factor 8 leaves room for buffering and still proves that reading stopped early.
    EXPECT_LT(endless.handed, 8 * Limits::kLongestLine);
    // One letter more than the bound, in a line that does end. The refusal has to come from the
    // constructor, as no sample is asked for.
    const std::string wide = Widened(std::string(Limits::kLongestLine + 1, 'A') + "\n", 2, true, true);
    EXPECT_TRUE(Mentions(ErrorOf([&] { Reader reader(wide.data(), wide.size()); }).what(), {expected}));
    EXPECT_TRUE(Mentions(ErrorOf([&] { LabReader reader(wide.data(), wide.size()); }).what(), {expected}));
}

// CIELAB colours in UTF-16, CGATS and a spreadsheet's CSV.
TEST(Utf16Files, CielabReadsAsItsUtf8Original) {
    const std::string cgats =
        "IT8.7/2\nNUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\n"
        "NUMBER_OF_SETS 2\nBEGIN_DATA\n1 \"ivoire \xC3\xA9\" 94.75 1.15 3.82\n2 \"\xF0\x9F\x98\x80\" 53.26 2.83 "
        "-30.21\nEND_DATA\n";
    const std::string csv = "SAMPLE_ID\tSAMPLE_NAME\tL*\ta*\tb*\r\n1\tivoire \xC3\xA9\t94.75\t1.15\t3.82\r\n"
                            "2\t\xF0\x9F\x98\x80\t53.26\t2.83\t-30.21\r\n";
    TemporaryDirectory folder;
    for (const std::string* original : {&cgats, &csv}) {
        for (const bool littleEndian : {true, false}) {
            SCOPED_TRACE((original == &cgats ? "CGATS " : "CSV ") + std::string(littleEndian ? "LE" : "BE"));
            // The same flag sets byte order and mark: little-endian is tested with a mark,
            // big-endian without one.
            const std::string wide = Widened(*original, 2, littleEndian, littleEndian);
            const std::string path = folder.Write("colours.txt", wide);
            EXPECT_TRUE(LabReader::Holds(path));
            LabReader expected(original->data(), original->size());
            LabReader fromPath(path);
            LabReader fromMemory(wide.data(), wide.size());
            const std::vector<LabSample> samples = ReadAll(expected);
            ASSERT_EQ(samples.size(), 2u);
            for (LabReader* reader : {&fromPath, &fromMemory}) {
                const std::vector<LabSample> read = ReadAll(*reader);
                ASSERT_EQ(read.size(), samples.size());
                for (std::size_t i = 0; i < read.size(); ++i) {
                    EXPECT_EQ(read[i].id, samples[i].id);
                    EXPECT_EQ(read[i].name, samples[i].name);
                    EXPECT_EQ(read[i].line, samples[i].line);
                    // Exact equality is right, since both readers parse the same digits.
                    for (int k = 0; k < 3; ++k) EXPECT_EQ(read[i].lab[k], samples[i].lab[k]);
                }
                EXPECT_TRUE(reader->Warnings().empty());
            }
            // Pins the name itself, because the comparisons above would also pass if both
            // encodings were misread alike.
            EXPECT_EQ(samples[1].name, "\xF0\x9F\x98\x80");
        }
    }
}

}  // namespace
}  // namespace spektrel::readers
