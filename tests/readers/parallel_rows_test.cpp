// One-spectrum-per-row CSV files parsed in pieces by several threads, and
// CGATS and ArgyllCMS files split into tokens in pieces: the same samples,
// warnings and faults as one thread reading line by line, whatever the
// thread count and wherever the pieces are cut.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::ReadAll;

// Enough rows for several blocks of several pieces each (a piece is about
// 128 KiB), with what the row parser treats apart: blank and comment lines,
// every line ending, quoted names with separators, an empty id (the
// position stands in), a trailing separator, a name that is not UTF-8, and
// numbers in every form the reader takes.
std::string ManyRows(std::size_t rows, const std::string& ending) {
    const std::string first = ending.empty() ? "\n" : ending;
    std::string text = "# spectra" + first + "SAMPLE_ID,SAMPLE_NAME,380,390,400,410" + first;
    const char* const endings[] = {"\n", "\r\n", "\r"};
    for (std::size_t row = 1; row <= rows; ++row) {
        const std::string end = ending.empty() ? endings[row % 3] : ending;
        if (row % 997 == 0) text += end + "# a comment between rows" + end;
        const std::string id = row % 13 == 0 ? std::string() : "S" + std::to_string(row);
        std::string name = row % 7 == 0 ? "\"tile, " + std::to_string(row) + "\"" : "n" + std::to_string(row % 50);
        if (row % 4099 == 0) name = "bad\xFF";
        text += id + "," + name + "," + std::to_string(row % 100) + ".5,1e1,+0.25," +
                std::to_string(row % 37) + (row % 11 == 0 ? "," : "") + end;
    }
    return text;
}

// The line of a row of ManyRows: two header lines, and a blank line and a
// comment before every 997th row.
std::size_t LineOf(std::size_t row) { return 2 + row + 2 * (row / 997); }

// The text with the line of row `row` (a row with an id) replaced.
std::string With(std::string text, std::size_t row, const std::string& replacement) {
    const std::string key = "\nS" + std::to_string(row) + ",";
    const std::size_t at = text.find(key);
    EXPECT_NE(at, std::string::npos) << row;
    text.replace(at + 1, text.find('\n', at + 1) - at - 1, replacement);
    return text;
}

struct Read {
    std::vector<Sample> samples;
    std::vector<std::string> warnings;
    std::string error;  // what() of the fault, or empty
};

// Every sample of a text read with `threads`, and the fault it ends with.
Read ReadWith(const std::string& text, std::size_t threads, std::size_t chunk, const std::string& name = "rows.csv") {
    Options options;
    options.displayName = name;
    options.threads = threads;
    Read read;
    try {
        Reader reader(text.data(), text.size(), options);
        std::vector<Sample> part;
        try {
            while (reader.ReadChunk(part, chunk) > 0) {
                for (Sample& sample : part) read.samples.push_back(sample);
            }
        } catch (const ReadError& error) {
            read.error = error.what();
        }
        read.warnings = reader.Warnings();
    } catch (const ReadError& error) {
        read.error = error.what();
    }
    return read;
}

void ExpectSame(const Read& expected, const Read& got) {
    EXPECT_EQ(got.error, expected.error);
    EXPECT_EQ(got.warnings, expected.warnings);
    ASSERT_EQ(got.samples.size(), expected.samples.size());
    for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        const Sample& a = expected.samples[i];
        const Sample& b = got.samples[i];
        ASSERT_TRUE(a.id == b.id && a.name == b.name && a.line == b.line && a.position == b.position &&
                    a.values == b.values)
            << "sample " << i + 1 << ": '" << b.id << "' line " << b.line << " against '" << a.id << "' line "
            << a.line;
    }
}

TEST(ParallelRows, EveryThreadCountGivesTheSamplesOfOne) {
    for (const std::string ending : {"\n", "\r\n", ""}) {
        SCOPED_TRACE(ending.empty() ? "mixed line endings" : ending == "\n" ? "LF" : "CRLF");
        const std::string text = ManyRows(40000, ending);
        const Read one = ReadWith(text, 1, 4096);
        ASSERT_EQ(one.error, "");
        ASSERT_EQ(one.samples.size(), 40000u);
        EXPECT_EQ(one.samples[12].id, "13");  // the position of a row without an id
        EXPECT_EQ(one.samples[6].name, "tile, 7");
        EXPECT_EQ(one.samples[39999].values, (std::vector<double>{0.5, 10.0, 0.25, 3.0}));
        EXPECT_EQ(one.warnings.size(), 9u);  // the names that are not UTF-8
        for (const std::size_t threads : {2u, 3u, 8u, 0u}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            ExpectSame(one, ReadWith(text, threads, threads == 3 ? 1000 : 16384));
        }
        // A host may ask for everything at once.
        ExpectSame(one, ReadWith(text, 8, std::numeric_limits<std::size_t>::max()));
    }
}

// Lines ended by CR alone hold no LF to cut at: they are read one by one,
// the way the header is, and give what the pieces give for LF endings.
TEST(ParallelRows, LinesEndedByCarriageReturnsAloneAreReadLineByLine) {
    const Read pieces = ReadWith(ManyRows(5000, "\n"), 8, 16384);
    ASSERT_EQ(pieces.error, "");
    ExpectSame(pieces, ReadWith(ManyRows(5000, "\r"), 8, 16384));
}

// The samples before the first fault in file order, then that fault, as
// one thread gives them: a fault in a later piece, even one found first,
// is never the one reported, and nothing after the first is handed out.
TEST(ParallelRows, TheFirstFaultInFileOrderWins) {
    const std::string rows = ManyRows(30000, "\n");
    struct Fault {
        const char* what;
        std::string text;
        std::size_t line;
        std::string mentions;
    };
    const std::string badValue = With(rows, 20001, "S20001,x,1,abc,1,1");
    const std::vector<Fault> faults = {
        {"a value that is no number", badValue, LineOf(20001), "sample 'S20001': value 'abc' at 390 nm"},
        {"two faults: the earlier one counts", With(badValue, 25001, "S25001,x,1"), LineOf(20001), "value 'abc'"},
        {"a short row after a long run", With(rows, 29001, "S29001,x,1"), LineOf(29001),
         "3 fields where the header has 6"},
        {"an unterminated quote", With(rows, 12001, "S12001,\"x,1,1,1,1"), LineOf(12001), "unterminated quote"},
        {"a line longer than the limit", With(rows, 15001, std::string((1u << 20) + 5, '1')), LineOf(15001),
         "the line is longer than 1048576 bytes"},
        {"the last row, without a line end", rows + "S30001,x,1,1,1", LineOf(30001),
         "5 fields where the header has 6"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const Read one = ReadWith(fault.text, 1, 16384);
        const std::string where = "rows.csv: line " + std::to_string(fault.line);
        EXPECT_TRUE(one.error.compare(0, where.size() + 1, where + ":") == 0 ||
                    one.error.compare(0, where.size() + 1, where + ",") == 0)
            << one.error;
        EXPECT_NE(one.error.find(fault.mentions), std::string::npos) << one.error;
        for (const std::size_t threads : {2u, 8u, 0u}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            ExpectSame(one, ReadWith(fault.text, threads, 16384));
        }
    }
}

// A fault stays: the reader gives it again rather than reading on.
TEST(ParallelRows, AFaultInAPieceStaysForEveryLaterCall) {
    const std::string text = With(ManyRows(20000, "\n"), 15001, "S15001,x,1,1,nan,1");
    Options options;
    options.threads = 4;
    Reader reader(text.data(), text.size(), options);
    std::vector<Sample> part;
    const ReadError first = ErrorOf([&] {
        while (reader.ReadChunk(part, 16384) > 0) {
        }
    });
    EXPECT_NE(std::string(first.what()).find("'nan'"), std::string::npos) << first.what();
    const ReadError again = ErrorOf([&] { reader.ReadChunk(part, 16384); });
    EXPECT_STREQ(again.what(), first.what());
    EXPECT_TRUE(part.empty());
}

// Rows of reflectance factors, 0.5 at every wavelength; the rows with the
// given ids replaced by their lines.
std::string FactorRows(std::size_t rows, const std::vector<std::pair<std::size_t, std::string>>& replaced) {
    std::string text = "SAMPLE_ID,SAMPLE_NAME,400,450,500\n";
    std::size_t next = 0;
    for (std::size_t row = 1; row <= rows; ++row) {
        if (next < replaced.size() && replaced[next].first == row) {
            text += replaced[next++].second + "\n";
        } else {
            text += "S" + std::to_string(row) + ",n,0.5,0.5,0.5\n";
        }
    }
    return text;
}

// The checks of each sample (names made text, a value that contradicts the
// scale, the plausible range, the largest value for the end of the file)
// run on the threads that parse, and come out as one thread checking sample
// after sample gives them: warnings in file order, the one about the scale
// once and in its place, the first fault in file order, at most 100
// warnings, the largest value of the whole file.
TEST(ParallelRows, TheChecksOfTheSamplesComeInFileOrder) {
    const std::string scale = "the scale was taken as factors from the first samples; if the file holds percent, "
                              "give the scale percent (--scale percent)";
    const std::string badName = "the name has bytes that are not UTF-8 text or are control characters; "
                                "each is shown as U+FFFD";
    struct Case {
        const char* what;
        std::string text;
        std::optional<Scale> scale;
        std::vector<std::string> warnings;
        std::string error;
    };
    std::vector<Case> cases = {
        {"warnings in order, the contradiction once, then the first fault",
         FactorRows(30000, {{9000, "S9000,bad\xFF,0.5,0.5,0.5"},
                            {10000, "S10000,n,0.5,3,0.5"},
                            {10001, "S10001,n,0.5,4,0.5"},
                            {11000, "S11000,\x1B[31m,0.5,0.5,0.5"},
                            {12000, "S12000,n,0.5,0.5,6"},
                            {12500, "S12500,n,0.5,x,0.5"}}),
         std::nullopt,
         {"rows.csv: line 9001, sample 'S9000': " + badName,
          "rows.csv: line 10001, sample 'S10000': the value 3 at 450 nm looks like percent, but " + scale,
          "rows.csv: line 11001, sample 'S11000': " + badName},
         "rows.csv: line 12001, sample 'S12000': the value 6 at 500 nm is the reflectance factor 6 with the scale "
         "taken from the first samples (factors; --scale decides), outside the plausible range -0.5 to 5"},
        {"a parse fault before a value out of range", FactorRows(30000, {{20000, "S20000,n,0.5,x,0.5"},
                                                                         {25000, "S25000,n,9,0.5,0.5"}}),
         std::nullopt, {}, "rows.csv: line 20001, sample 'S20000': value 'x' at 450 nm is not a finite number"},
        {"the largest value of the whole file at its end", FactorRows(30000, {{29000, "S29000,n,0.5,1.25,0.5"}}),
         Scale::Percent,
         {"rows.csv: the largest value is 1.25, which looks like reflectance factors rather than percent; if so, "
          "give the scale factor (--scale factor)"},
         ""},
    };
    std::vector<std::pair<std::size_t, std::string>> named;
    for (std::size_t row = 5000; row < 5200; ++row) named.emplace_back(row, "S" + std::to_string(row) + ",\xC0,0.5,0.5,0.5");
    Case many{"at most 100 warnings", FactorRows(30000, named), std::nullopt, {}, ""};
    for (std::size_t row = 5000; row < 5100; ++row) {
        many.warnings.push_back("rows.csv: line " + std::to_string(row + 1) + ", sample 'S" + std::to_string(row) +
                                "': " + badName);
    }
    many.warnings.push_back("rows.csv: further warnings about this file are left out");
    cases.push_back(many);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::size_t threads : {1u, 2u, 8u, 0u}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            Options options;
            options.displayName = "rows.csv";
            options.threads = threads;
            options.scale = c.scale;
            Reader reader(c.text.data(), c.text.size(), options);
            std::vector<Sample> part;
            std::size_t read = 0;
            std::string error;
            try {
                while (std::size_t count = reader.ReadChunk(part, threads == 2 ? 777 : 16384)) read += count;
            } catch (const ReadError& fault) {
                error = fault.what();
            }
            EXPECT_EQ(error, c.error);
            if (error.empty()) {
                EXPECT_EQ(read, 30000u);
            }
            EXPECT_EQ(reader.Warnings(), c.warnings);
        }
    }
}

// A CGATS file of two spectral tables (the second keeps the first's fields),
// with quoted ids and names holding blanks and '#', comments, a set spread
// over two lines now and then, and numbers in several forms.
std::string ManySets(std::size_t sets, bool argyll) {
    std::string fields = "SAMPLE_ID SAMPLE_NAME SPECTRAL_NM380 SPECTRAL_NM390 SPECTRAL_NM400";
    std::string head = argyll ? "CTI3\nKEYWORD \"SPECTRAL_NORM\"\nSPECTRAL_NORM \"100.0\"\n" : "CGATS.17\n";
    std::string text = head + "NUMBER_OF_FIELDS 5\nBEGIN_DATA_FORMAT\n" + fields + "\nEND_DATA_FORMAT\n";
    for (int table = 0; table < 2; ++table) {
        text += "NUMBER_OF_SETS " + std::to_string(sets) + "\nBEGIN_DATA\n";
        for (std::size_t set = 1; set <= sets; ++set) {
            const std::string id = "\"T" + std::to_string(table) + " #" + std::to_string(set) + "\"";
            text += id + (set % 9 == 0 ? "\n" : " ") + "'n " + std::to_string(set % 5) + "' " +
                    std::to_string(set % 80) + ".25 1e1 +3" + (set % 101 == 0 ? " # a comment\n" : "\n");
        }
        text += "END_DATA\n";
    }
    return text;
}

TEST(ParallelRows, CgatsAndArgyllFilesGiveOnEveryThreadCountWhatOneGives) {
    for (const bool argyll : {false, true}) {
        SCOPED_TRACE(argyll ? "ArgyllCMS" : "CGATS");
        const std::string text = ManySets(30000, argyll);
        const Read one = ReadWith(text, 1, 16384, "sets.ti3");
        ASSERT_EQ(one.error, "");
        ASSERT_EQ(one.samples.size(), 60000u);
        EXPECT_EQ(one.samples[59999].id, "T1 #30000");
        EXPECT_EQ(one.samples[8].line, argyll ? 18u : 16u);  // the ninth set starts a line and ends on the next
        for (const std::size_t threads : {2u, 5u, 0u}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            ExpectSame(one, ReadWith(text, threads, threads == 5 ? 999 : 16384, "sets.ti3"));
        }
    }
}

TEST(ParallelRows, CgatsFaultsComeAtTheirLineAfterEverythingBefore) {
    const std::string sets = ManySets(30000, false);
    // The text with the first occurrence of `what` replaced.
    const auto with = [&](const std::string& what, const std::string& replacement) {
        std::string text = sets;
        const std::size_t at = text.find(what);
        EXPECT_NE(at, std::string::npos) << what;
        return text.replace(at, what.size(), replacement);
    };
    struct Fault {
        const char* what;
        std::string text;
        std::string mentions;
    };
    const std::vector<Fault> faults = {
        {"a value that is no number", with("\"T0 #20000\" 'n 0' 0.25", "\"T0 #20000\" 'n 0' x0.25"),
         "sample 'T0 #20000': value 'x0.25' at 380 nm is not a finite number"},
        {"an unterminated string", with("\"T0 #25001\"", "\"T0 #25001"), "unterminated quoted string"},
        {"a decimal comma after points", with("\"T1 #17\" 'n 2' 17.25", "\"T1 #17\" 'n 2' 17,25"),
         "has a decimal comma, but earlier numbers of the file have decimal points"},
        {"more sets than declared", with("NUMBER_OF_SETS 30000\nBEGIN_DATA\n\"T1", "NUMBER_OF_SETS 29000\nBEGIN_DATA\n\"T1"),
         "NUMBER_OF_SETS says 29000, but the data section has more sets"},
        {"an include directive", with("\"T0 #29999\" 'n 4'", "\"T0 #29999\" .include"),
         "include directives are not accepted"},
        {"no END_DATA", sets.substr(0, sets.size() - 9), "the data section has no END_DATA"},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const Read one = ReadWith(fault.text, 1, 16384, "sets.cgats");
        EXPECT_NE(one.error.find(fault.mentions), std::string::npos) << one.error;
        for (const std::size_t threads : {3u, 0u}) {
            SCOPED_TRACE("threads " + std::to_string(threads));
            ExpectSame(one, ReadWith(fault.text, threads, 16384, "sets.cgats"));
        }
    }
}

}  // namespace
}  // namespace spektrel::readers
