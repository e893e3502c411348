// The reader core: one set of spectra through every format, the scale of a
// file, chunks, names made safe, and inputs that are not files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <chrono>
#include <cstdio>
#include <future>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::Cgats;
using testing::ErrorOf;
using testing::FactorsOf;
using testing::Fixture;
using testing::Mentions;
using testing::ReadAll;
using testing::ReadText;
using testing::TemporaryDirectory;

// Both bands lie outside 400 to 500 nm, so a largest value above 1 in these two columns counts as
// a sign of percent. A data row needs an id and two values, which is why the calls to Cgats pass a
// field count of 3.
const std::string kTwoBands = "SAMPLE_ID SPECTRAL_NM380 SPECTRAL_NM390";

// The same five patches, as each program writes them, give the same floats.
TEST(Reader, EveryFormatGivesTheSameFactors) {
    // FactorsOf reads the file, divides by the scale the reader settled on and resamples to 36
    // bands, so the comparison covers the format, the scale and the grid together. No scale is
    // given here; the reader has to find percent by itself.
    const auto reference = FactorsOf(Fixture("reference_percent.cgats"));
    // Stops the test before the indexing below if a patch is missing. The fixed value after it
    // keeps the comparison from passing when all files are wrong in the same way.
    ASSERT_EQ(reference.size(), 5u);
    EXPECT_EQ(reference[3][6], 1.0425f);  // the brightened paper at 440 nm
    Options m1;
    m1.colorSpecification = "M1";
    std::vector<std::pair<std::string, Options>> files = {
        {"fraction.cgats", {}}, {"fraction_comma.cgats", {}}, {"chartread.ti3", {}},
        {"spectra.sp", {}},     {"rows_factor.csv", {}},      {"columns_percent_semicolon.csv", {}},
    };
    // A build without expat refuses CxF3 documents, so the file joins the list only where it can
    // be read. It is the one entry read with an option set.
    if (testing::kReadsCxf3) files.emplace_back("conditions.cxf", m1);
    for (const auto& [name, options] : files) {
        SCOPED_TRACE(name);
        // The floats are compared without a tolerance: a percent value after its division must
        // round to the very float that the file of fractions gives.
        EXPECT_EQ(FactorsOf(Fixture(name), options), reference);
    }
}

// Each text comes under a name that says something else or nothing: CGATS as .csv and as a dash,
// CxF3 as .txt. A reader that trusted the extension would pick the wrong parser or none.
TEST(Reader, FormatIsFoundFromTheContentBeforeTheName) {
    struct Case {
        std::string text;
        std::string name;
        Format format;
    };
    const std::string cgats = Cgats(kTwoBands, 3, {"a 0.1 0.2"});
    // Dropping nine characters removes "CGATS.17" and its line end, so the CTI3 case has the same
    // table under a different first line. The CxF3 case gives a start of 380 and no step, yet 380
    // and 390 are expected for its two values, a step of 10 nm.
    const std::vector<Case> cases = {
        {cgats, "export.csv", Format::Cgats},
        {cgats, "-", Format::Cgats},
        {"CTI3\n" + cgats.substr(9), "chart.txt", Format::Argyll},
        {"SAMPLE_ID,380,390\na,0.1,0.2\n", "noextension", Format::Csv},
        {"<?xml version=\"1.0\"?><CxF><Resources><ObjectCollection><Object Id=\"1\"><ColorValues>"
         "<ReflectanceSpectrum StartWL=\"380\">0.1 0.2</ReflectanceSpectrum></ColorValues></Object>"
         "</ObjectCollection></Resources></CxF>",
         "measurements.txt", Format::Cxf3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileInfo info;
        if (c.format == Format::Cxf3 && !testing::kReadsCxf3) {
            // Found all the same: the refusal names the format.
            const ReadError error = ErrorOf([&] { ReadText({c.text, c.name}); });
            EXPECT_TRUE(Mentions(error.Message(), {"a CxF3 document", "no CxF3 reader"}));
            continue;
        }
        // One sample and the two wavelengths show that the chosen parser also understood the
        // content, not merely that the format was labelled correctly.
        EXPECT_EQ(ReadText({c.text, c.name}, nullptr, &info).size(), 1u);
        EXPECT_EQ(info.format, c.format);
        EXPECT_EQ(info.wavelengths, (std::vector<double>{380, 390}));
    }
}

// The order of precedence is declaration, then caller, then data. A source that wins is kept even
// when the values contradict it; the contradiction only adds a warning.
TEST(Reader, ScaleFromDeclarationThenCallerThenData) {
    // The divisor is what turns a value of the file into a factor: with 100, a 50 means 0.5. The
    // warning parts must all occur in one single warning, and an empty list demands that there be
    // none at all.
    struct Case {
        const char* what;
        std::string keywords;
        std::string values;
        std::optional<Scale> given;
        double divisor;
        ScaleSource source;
        std::vector<std::string> warning;  // empty for none
    };
    const std::vector<Case> cases = {
        {"percent by range", "", "50 60", {}, 100, ScaleSource::DataRange, {}},
        {"factors by range", "", "0.5 0.9", {}, 1, ScaleSource::DataRange, {}},
        // Above 1 outside 400 to 500 nm: percent of a dark sample, with a warning giving both readings.
        {"between the scales", "", "0.5 1.8", {}, 100, ScaleSource::DataRange,
         {"1.8 (at 390 nm)", "could be either scale", "as factors the samples reflect up to 180 %, as percent at "
          "most 1.8 %", "read as percent", "--scale factor"}},
        {"a dark sample in percent", "", "0.5 1.27", {}, 100, ScaleSource::DataRange, {"1.27", "read as percent"}},
        {"caller says percent", "", "0.5 0.6", Scale::Percent, 100, ScaleSource::Caller,
         {"largest value is 0.6", "looks like reflectance factors", "--scale factor"}},
        {"caller says factor", "", "3 4", Scale::Factor, 1, ScaleSource::Caller,
         {"line 8, sample 'a'", "the value 3 at 380 nm looks like percent", "--scale percent"}},
        {"declaration beats the caller", "SPECTRAL_NORM \"100.0\"\n", "50 60", Scale::Factor, 100,
         ScaleSource::Declaration, {"declares its scale (percent)", "the given scale factor is not used"}},
        {"declared factors hold percent", "SPECTRAL_NORM 1\n", "3 4", {}, 1, ScaleSource::Declaration,
         {"looks like percent, but the file declares reflectance factors"}},
        {"declared percent holds factors", "SPECTRAL_NORM 100\n", "0.5 0.6", {}, 100, ScaleSource::Declaration,
         {"looks like reflectance factors, but the file declares percent"}},
        {"any other norm", "SPECTRAL_NORM 50\n", "25 30", {}, 50, ScaleSource::Declaration, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.scale = c.given;
        std::vector<std::string> warnings;
        FileInfo info;
        // The keywords go right after the first line, ahead of the table, and the caller's scale
        // travels in the options, so one case can set both against each other.
        ReadText({Cgats(kTwoBands, 3, {"a " + c.values}, c.keywords), "text.cgats", options}, &warnings, &info);
        EXPECT_EQ(info.scale.divisor, c.divisor);
        EXPECT_EQ(info.scale.source, c.source);
        EXPECT_FALSE(info.scale.note.empty());
        if (c.warning.empty()) {
            EXPECT_EQ(warnings, std::vector<std::string>{});
        } else {
            // Exactly one warning is required before the first is looked at: an empty list would
            // make the index invalid, and a second warning would mean the same doubt was reported
            // twice or another one arose.
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_TRUE(Mentions(warnings[0], c.warning));
        }
    }
}

// The note of a scale found from the data gives the reason that decided it.
TEST(Reader, ScaleNoteGivesTheReasonThatDecided) {
    // The note is compared whole, so its wording, the singular "1 sample" against "2 samples" and
    // the printed numbers are all part of what the test fixes.
    struct Case {
        std::vector<std::string> rows;
        std::string note;
    };
    const std::vector<Case> cases = {
        {{"a 50 60"}, "percent: the file declares no scale, and the largest value of its 1 sample is 60, above 2"},
        {{"a 0.5 0.9", "b 0.4 0.3"}, "factors: the file declares no scale, and the largest value of its 2 samples is 0.9, at most 2"},
        // At most 2, yet percent: a value above 1 outside the brighteners' band.
        {{"a 0.5 1.27"}, "percent: the file declares no scale, and the largest value of its 1 sample is 1.27, above 1 "
                         "outside 400 to 500 nm (where only an optical brightener emits)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rows[0]);
        std::vector<std::string> warnings;
        FileInfo info;
        ReadText({Cgats(kTwoBands, 3, c.rows), "text.cgats", Options{}}, &warnings, &info);
        EXPECT_EQ(info.scale.note, c.note);
    }
}

// With reflectance off, neither the SPECTRAL_NORM of 100 nor the caller's percent divides
// anything: 117.8 stays 117.8. The source is still reported as the caller, whose option it was
// that ruled a scale out.
TEST(Reader, LightSourcePowerHasNoScale) {
    Options options;
    options.reflectance = false;
    options.scale = Scale::Percent;  // not used: the values are not reflectance
    std::vector<std::string> warnings;
    FileInfo info;
    ReadText({Cgats(kTwoBands, 3, {"d65 50 117.8"}, "SPECTRAL_NORM 100\n"), "light.cgats", options}, &warnings, &info);
    EXPECT_EQ(info.scale.divisor, 1.0);
    EXPECT_EQ(info.scale.source, ScaleSource::Caller);
    EXPECT_TRUE(Mentions(info.scale.note, {"not reflectance"}));
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST(Reader, PercentBeyondTheLookaheadOfAFactorFileIsWarnedAbout) {
    // Fills the lookahead exactly with plain factors, so that the scale is settled as divisor 1
    // before the row with the 3 is seen. That row is number 4097 and cannot change the decision
    // any more.
    std::vector<std::string> lines(Limits::kScaleLookahead, "a 0.5 0.5");
    lines.push_back("late 3 0.5");
    std::vector<std::string> warnings;
    FileInfo info;
    const std::vector<Sample> samples = ReadText({Cgats(kTwoBands, 3, lines)}, &warnings, &info);
    EXPECT_EQ(samples.size(), Limits::kScaleLookahead + 1);
    EXPECT_EQ(info.scale.divisor, 1.0);
    EXPECT_TRUE(Mentions(info.scale.note, {"of its first 4096 samples"}));
    // The late value stays a factor of 3, which is inside the plausible range up to 5. So the file
    // is read to its end and the mismatch shows only as this warning.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(Mentions(warnings[0], {"sample 'late'", "taken as factors from the first samples"}));
}

// A factor above 1 where optical brighteners emit is read as a factor, with a warning.
TEST(Reader, AValueAbove1WhereBrightenersEmitStaysAFactor) {
    std::vector<std::string> warnings;
    FileInfo info;
    // The 1.04 stands at 440 nm, inside the 400 to 500 nm band, and 0.92 at 600 nm is below 1, so
    // nothing points to percent. The same 1.04 at 600 nm would have made the file percent.
    ReadText({Cgats("SAMPLE_ID SPECTRAL_NM440 SPECTRAL_NM600", 3, {"paper 1.04 0.92"}), "paper.cgats"}, &warnings,
             &info);
    EXPECT_EQ(info.scale.divisor, 1.0);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(Mentions(warnings[0], {"1.04 (at 440 nm)", "read as factors, a brightener's emission",
                                       "--scale percent"}));
}

// Factors beyond -0.5 to 5 after the scale are refused, naming the value, the line and what set the scale.
TEST(Reader, ImplausibleFactorsAfterTheScaleAreRefused) {
    // The expected parts name the value as written in the file and the factor it became, so a user
    // can find the number and also see which scale spoiled it.
    struct Case {
        const char* what;
        std::string keywords;
        std::string values;
        std::optional<Scale> given;
        std::vector<std::string> mentions;
    };
    // The range applies after the division: 40 / 1e-30 is 4e+31, -60 / 100 is -0.6 and 600 / 100
    // is 6, all outside. In the last case -0.8 and 7 are both outside, and the one at the lower
    // wavelength comes first in the row.
    const std::vector<Case> cases = {
        {"a tiny norm", "SPECTRAL_NORM 1e-30\n", "40 50", {},
         {"line 9, sample 'a'", "the value 40 at 380 nm is the reflectance factor 4e+31",
          "SPECTRAL_NORM 1e-30 (line 2)", "outside the plausible range -0.5 to 5"}},
        {"percent as factors", "", "40 50", Scale::Factor, {"the value 40 at 380 nm", "(--scale factor)"}},
        {"negative percent", "", "-60 50", Scale::Percent, {"the reflectance factor -0.6", "(--scale percent)"}},
        {"beyond 500 percent", "", "40 600", {}, {"the value 600 at 390 nm", "the scale taken from the first samples"}},
        // The first value outside is named, not the largest or the least.
        {"two values outside", "", "-80 700", Scale::Percent, {"the value -80 at 380 nm", "factor -0.8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Options options;
        options.scale = c.given;
        const ReadError error =
            ErrorOf([&] { ReadText({Cgats(kTwoBands, 3, {"a " + c.values}, c.keywords), "text.cgats", options}); });
        EXPECT_TRUE(Mentions(error.what(), c.mentions));
    }
    // The ends of the range are plausible.
    Options percent;
    percent.scale = Scale::Percent;
    // Divided by 100 the values are exactly -0.5 and 5, so both limits belong to the range. The
    // second row swaps them to test each limit in each band.
    EXPECT_EQ(ReadText({Cgats(kTwoBands, 3, {"edges -50 500", "inside 500 -50"}), "edges.cgats", percent}).size(), 2u);
    // Light-source power is not reflectance: any size is taken.
    Options power;
    power.reflectance = false;
    // Taken as percent, 600 would be the factor 6 and be refused, as in the case above. Here the
    // plausibility check must not run at all.
    EXPECT_EQ(ReadText({Cgats(kTwoBands, 3, {"lamp 400 600"}), "lamp.cgats", power}).size(), 1u);
}

// A second id column or a second SPECTRAL_NORM leaves it open which one holds: both are named.
TEST(Reader, RepeatedIdColumnsAndScaleKeywordsAreRefused) {
    // A name column beside an id column is no conflict, since the two have different roles; only
    // the second SAMPLE_NAME is one. Roles count rather than spelling: in the CSV header 'id'
    // clashes with 'SAMPLE_ID'. Fields and columns are numbered from 1.
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {Cgats("SAMPLE_ID SPECTRAL_NM380 SAMPLE_ID", 3, {"a 1 b"}),
         {"two fields for the same role: SAMPLE_ID (field 1) and SAMPLE_ID (field 3)"}},
        {Cgats("SAMPLE_NAME SAMPLE_ID SPECTRAL_NM380 SAMPLE_NAME", 4, {"a b 1 c"}),
         {"SAMPLE_NAME (field 1) and SAMPLE_NAME (field 4)"}},
        {Cgats(kTwoBands, 3, {"a 1 2"}, "SPECTRAL_NORM 1\nSPECTRAL_NORM 100\n"),
         {"line 3", "SPECTRAL_NORM '100' repeats the SPECTRAL_NORM 1 of line 2"}},
        {"SAMPLE_ID,380,id\na,1,b\n", {"line 1", "two columns for the same role: 'SAMPLE_ID' (column 1) and 'id' (column 3)"}},
    };
    for (const auto& [text, mentions] : cases) {
        const ReadError error = ErrorOf([&] { ReadText({text, "twice.txt"}); });
        EXPECT_TRUE(Mentions(error.what(), mentions)) << text;
    }
}

// ReadChunk replaces the content of the vector, returns the number of samples read and gives 0 at
// the end. A fault is thrown again on each further call, so a caller that carries on after an
// error cannot mistake it for the end of the file.
TEST(Reader, ChunksKeepTheirBoundAndAFaultStays) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) lines.push_back("s" + std::to_string(i) + " 0.1 0.2");
    lines.push_back("bad 0.1 x");
    const std::string text = Cgats(kTwoBands, 3, lines);
    // A given scale: no samples are read ahead to decide it.
    Options options;
    options.scale = Scale::Factor;
    Reader reader(text.data(), text.size(), options);
    std::vector<Sample> chunk;
    EXPECT_EQ(reader.ReadChunk(chunk, 4), 4u);
    // Positions count from 1 over the whole file, so the fourth sample has position 4.
    EXPECT_EQ(chunk[3].position, 4u);
    EXPECT_EQ(reader.ReadChunk(chunk, 4), 4u);
    EXPECT_EQ(chunk[0].id, "s5");
    // Asks for just the two good rows that remain of the ten, so the faulty eleventh is first
    // reached by the calls in the loop.
    EXPECT_EQ(reader.ReadChunk(chunk, 2), 2u);
    for (int attempt = 0; attempt < 2; ++attempt) {
        const ReadError error = ErrorOf([&] { reader.ReadChunk(chunk, 4); });
        EXPECT_EQ(error.Line(), 18u);
        EXPECT_EQ(error.SampleText(), "'bad'");
        EXPECT_TRUE(chunk.empty());
    }
    const std::string good = Cgats(kTwoBands, 3, {"a 1 2"});
    Reader ending(good.data(), good.size());
    EXPECT_EQ(ending.ReadChunk(chunk, 10), 1u);
    // The end is lasting too: asking again after the first 0 gives 0, not an error or the last
    // sample once more.
    EXPECT_EQ(ending.ReadChunk(chunk, 10), 0u);
    EXPECT_EQ(ending.ReadChunk(chunk, 10), 0u);
}

TEST(Reader, NamesThatAreNotTextAreMadeVisible) {
    const std::string fields = "SAMPLE_ID SAMPLE_NAME SPECTRAL_NM380";
    // The length is given because construction from a plain C string would stop at the zero byte
    // and leave only "nul".
    const std::string nul("nul\0byte", 8);
    // Valid UTF-8 beyond ASCII must pass untouched. The other rows hold a zero byte, bytes that
    // occur nowhere in UTF-8, an overlong form, a control character, an encoded surrogate and an
    // escape sequence, the last in the id instead of the name.
    const std::vector<std::string> lines = {
        "ok \"caf\xC3\xA9 \xE6\x97\xA5\" 1", "n \"" + nul + "\" 1", "u \"bad\xFF\xFE utf8\" 1",
        "o \"overlong \xC0\xAF\" 1",       "c \"bell\x07\" 1",       "s \"surrogate \xED\xA0\x80\" 1",
        "\"id\x1B[31m\" red 1",
    };
    std::vector<std::string> warnings;
    const std::vector<Sample> samples = ReadText({Cgats(fields, 3, lines)}, &warnings);
    ASSERT_EQ(samples.size(), 7u);
    // U+FFFD in UTF-8. Each offending byte gets a mark of its own, so the three bytes of the
    // surrogate give three marks. Only the escape byte itself is replaced: the "[31m" after it is
    // ordinary text and stays.
    const std::string r = "\xEF\xBF\xBD";
    EXPECT_EQ(samples[0].name, "caf\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(samples[1].name, "nul" + r + "byte");
    EXPECT_EQ(samples[2].name, "bad" + r + r + " utf8");
    EXPECT_EQ(samples[3].name, "overlong " + r + r);
    EXPECT_EQ(samples[4].name, "bell" + r);
    EXPECT_EQ(samples[5].name, "surrogate " + r + r + r);
    EXPECT_EQ(samples[6].id, "id" + r + "[31m");
    ASSERT_EQ(warnings.size(), 6u);
    EXPECT_TRUE(Mentions(warnings[0], {"text.cgats: line 9, sample 'n': the name has bytes", "U+FFFD"}));
    EXPECT_TRUE(Mentions(warnings[5], {"the id has bytes"}));
}

TEST(Reader, WarningsAreBoundedInNumber) {
    // Each of the 500 rows has a name that earns a warning of its own.
    std::vector<std::string> lines(500, "x \"\xFF\" 1");
    std::vector<std::string> warnings;
    EXPECT_EQ(ReadText({Cgats("SAMPLE_ID SAMPLE_NAME SPECTRAL_NM380", 3, lines)}, &warnings).size(), 500u);
    // A hundred separate warnings and one closing notice that the rest are left out. The bound
    // concerns the messages only: all 500 samples are still delivered.
    EXPECT_EQ(warnings.size(), 101u);
    EXPECT_TRUE(Mentions(warnings.back(), {"further warnings about this file are left out"}));
}

TEST(Reader, EmptyFilesAndStreams) {
    // Blanks, tabs and line ends alone count as empty, just like no bytes at all. The message then
    // has neither line nor sample, only the display name.
    for (const char* text : {"", "  \n\r\n\t\n"}) {
        const ReadError error = ErrorOf([&] { ReadText({text, "empty.csv"}); });
        EXPECT_EQ(std::string(error.what()), "empty.csv: the file is empty");
    }
    // With semicolons between the fields the comma is a decimal mark: "0,5" is 0.5, not two
    // fields.
    std::istringstream stream("SAMPLE_ID;380;390\r\na;0,5;0,25\r\n");
    Options options;
    options.displayName = "from a stream";
    Reader reader(stream, options);
    // A stream has no path of its own, so the display name stands in its place.
    EXPECT_EQ(reader.Info().path, "from a stream");
    const std::vector<Sample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].values, (std::vector<double>{0.5, 0.25}));
}

// Opening must come back without waiting for a writer, a device or a directory.
TEST(Reader, DirectoriesFifosAndDevicesAreRefusedAtOnce) {
    TemporaryDirectory directory;
#ifdef _WIN32
    // Windows has no FIFO in the file system; its devices have reserved names.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {directory.Path(), "not a regular file (a directory)"},
        {directory.Path() + "\\", "not a regular file (a directory)"},
        {"NUL", "not a regular file (a character device)"},
        {"\\\\.\\nul", "not a regular file (a character device)"},
        {directory.Path("missing.cgats"), "cannot open: No such file or directory"},
    };
#else
    // Opening a FIFO for reading normally waits until some process opens it for writing, and here
    // none does. /dev/zero is the other trap: it opens at once but its content has no end.
    const std::string fifo = directory.Path("measurements.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {directory.Path(), "not a regular file (a directory)"},
        {fifo, "not a regular file (a FIFO)"},
        {"/dev/zero", "not a regular file (a character device)"},
        {directory.Path("missing.cgats"), "cannot open: No such file or directory"},
    };
#endif
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        // The open runs on a thread of its own so that the test can notice a wait. The capture
        // makes a copy under the same name because C++17 does not let a lambda capture a
        // structured binding directly.
        auto attempt = std::async(std::launch::async, [path = path] {
            try {
                Reader reader(path);
            } catch (const ReadError& error) {
                return std::string(error.what());
            }
            // Reached only if the constructor accepts the path; the word matches no expected
            // message, so the comparison below fails and shows what happened.
            return std::string("opened");
        });
        ASSERT_EQ(attempt.wait_for(std::chrono::seconds(20)), std::future_status::ready) << "blocked";
        EXPECT_EQ(attempt.get(), path + ": " + message);
    }
}

// The name reaches the file system as given, in UTF-8 whatever the platform's
// own encoding of names, and messages show it unchanged.
TEST(Reader, FileNamesAreOpenedAsGiven) {
    TemporaryDirectory directory;
    const std::string text = "SAMPLE_ID,380,390\na,0.5,0.25\n";
    // The first name has characters outside ASCII, which a conversion through a narrow system
    // encoding could lose. The second has a double space and a comma, which splitting or trimming
    // would change.
    for (const char* name : {"Messung \xC3\xA4\xC3\xB6 \xE6\x97\xA5\xE6\x9C\xAC.csv", "two  spaces, a comma.csv"}) {
        SCOPED_TRACE(name);
        const std::string path = directory.Write(name, text);
        Reader reader(path);
        EXPECT_EQ(reader.Info().path, path);
        EXPECT_EQ(ReadAll(reader).size(), 1u);
        // A missing neighbour with the same unusual characters checks that the error message, too,
        // repeats the path byte for byte.
        const std::string missing = directory.Path(std::string("not ") + name);
        const ReadError error = ErrorOf([&] { Reader absent(missing); });
        EXPECT_EQ(std::string(error.what()), missing + ": cannot open: No such file or directory");
    }
}

#ifdef _WIN32
// Pipes of the C runtime, whose descriptors carry the text or binary mode.
int MakePipe(int ends[2]) { return ::_pipe(ends, 4096, _O_TEXT); }
long WriteTo(int descriptor, const std::string& bytes) {
    return ::_write(descriptor, bytes.data(), static_cast<unsigned>(bytes.size()));
}
int CloseEnd(int descriptor) { return ::_close(descriptor); }
int Duplicate(int descriptor) { return ::_dup(descriptor); }
// The results differ between the platforms: _dup2 gives 0 on success, while dup2 gives the target
// descriptor. Code shared by both can only rely on -1 for failure.
int DuplicateTo(int descriptor, int target) { return ::_dup2(descriptor, target); }
#else
int MakePipe(int ends[2]) { return ::pipe(ends); }
long WriteTo(int descriptor, const std::string& bytes) {
    return static_cast<long>(::write(descriptor, bytes.data(), bytes.size()));
}
int CloseEnd(int descriptor) { return ::close(descriptor); }
int Duplicate(int descriptor) { return ::dup(descriptor); }
int DuplicateTo(int descriptor, int target) { return ::dup2(descriptor, target); }
#endif

// Standard input is read as bytes, like a file: on Windows a text-mode
// standard input would turn CRLF into LF and end at the first Ctrl-Z
// (0x1A), here inside the first name.
TEST(Reader, StandardInputIsDash) {
    int pipeEnds[2];
    ASSERT_EQ(MakePipe(pipeEnds), 0);
    // Spectra stand in columns here, with the wavelengths in the first. The last line ends in a
    // lone CR, which must not become part of the value 1.
    const std::string text = "nm,\"U\x1A\",V\r\n380,0.5,0.75\r\n390,0.25,1\r";
    // The whole text is written before anything reads it. That works because its 36 bytes fit in
    // the buffer of the pipe; a text larger than the buffer would block here.
    ASSERT_EQ(WriteTo(pipeEnds[1], text), static_cast<long>(text.size()));
    // The reader sees the end of its input only once no write end is open. Left open, this one
    // would keep ReadAll waiting.
    CloseEnd(pipeEnds[1]);
    // Keeps the real standard input under a second descriptor, because the next call closes
    // descriptor 0 to put the pipe there. The pipe's own read end can then be closed, as
    // descriptor 0 still refers to it.
    const int savedInput = Duplicate(0);
    DuplicateTo(pipeEnds[0], 0);
    CloseEnd(pipeEnds[0]);
    std::vector<Sample> samples;
    std::string path;
    std::vector<std::string> warnings;
    // Results are copied out and checked only after standard input is back in place, since a
    // failed ASSERT leaves the function at once and would skip the restoring. The handler does the
    // same for an exception, so later tests find the input they expect.
    try {
        Reader reader("-");
        path = reader.Info().path;
        samples = ReadAll(reader);
        warnings = reader.Warnings();
    } catch (...) {
        DuplicateTo(savedInput, 0);
        throw;
    }
    DuplicateTo(savedInput, 0);
    CloseEnd(savedInput);
    EXPECT_EQ(path, "standard input");
    ASSERT_EQ(samples.size(), 2u);
    // The 0x1A arrives as a byte of the name and is made visible like other control characters.
    // That V and both rows follow shows that reading went on past it.
    EXPECT_EQ(samples[0].name, "U\xEF\xBF\xBD");
    EXPECT_EQ(samples[0].values, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(samples[1].name, "V");
    EXPECT_EQ(samples[1].values, (std::vector<double>{0.75, 1}));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(Mentions(warnings[0], {"standard input", "the name has bytes"}));
}

}  // namespace
}  // namespace spektrel::readers
