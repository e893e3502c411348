// CGATS.17 and ArgyllCMS files: as measurement software writes them, and as
// a hostile file might be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::Cgats;
using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;
using testing::ReadAll;
using testing::ReadText;
using testing::TextFile;

const std::string kTwoBands = "SAMPLE_ID SPECTRAL_NM380 SPECTRAL_NM390";

TEST(CgatsReader, ChartreadTi3HonoursSpectralNormAndNamesPatchesByLocation) {
    Reader reader(Fixture("chartread.ti3"));
    const FileInfo& info = reader.Info();
    EXPECT_EQ(info.format, Format::Argyll);
    ASSERT_EQ(info.wavelengths.size(), 36u);
    EXPECT_EQ(info.wavelengths.front(), 380.0);
    EXPECT_EQ(info.wavelengths.back(), 730.0);
    // The divisor the file declares is kept apart from the scale finally used, so a file without a
    // declaration can be told from one that declares 1.
    ASSERT_TRUE(info.declaredDivisor.has_value());
    EXPECT_EQ(*info.declaredDivisor, 100.0);
    EXPECT_EQ(info.scale.source, ScaleSource::Declaration);
    EXPECT_TRUE(Mentions(info.scale.note, {"percent", "SPECTRAL_NORM 100"}));
    const std::vector<Sample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[0].id, "1");
    // The id is the file's own number, while the name is the patch location.
    EXPECT_EQ(samples[0].name, "A1");
    EXPECT_EQ(samples[4].name, "A5");
    EXPECT_EQ(samples[0].line, 32u);
    EXPECT_EQ(samples[4].position, 5u);
    // Samples hold the numbers as written, not yet divided by 100. The caller applies the scale
    // divisor.
    EXPECT_DOUBLE_EQ(samples[1].values[0], 5.12);
    EXPECT_TRUE(reader.Warnings().empty());
}

TEST(CgatsReader, SpectSheetIsArgyllWithItsOwnNorm) {
    Reader reader(Fixture("spectra.sp"));
    EXPECT_EQ(reader.Info().format, Format::Argyll);
    // A declared norm of 1 means the values are factors already.
    EXPECT_EQ(reader.Info().scale.divisor, 1.0);
    const std::vector<Sample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 5u);
    // No SAMPLE_ID: the position is the id.
    EXPECT_EQ(samples[2].id, "3");
    EXPECT_EQ(samples[2].name, "");
}

TEST(CgatsReader, FractionExportWithCrlfTabsAndNoNormIsReadAsFactors) {
    // The two exports must give the same results, so the one set of expectations serves for both
    // decimal signs.
    for (const char* name : {"fraction.cgats", "fraction_comma.cgats"}) {
        SCOPED_TRACE(name);
        Reader reader(Fixture(name));
        EXPECT_EQ(reader.Info().format, Format::Cgats);
        EXPECT_FALSE(reader.Info().declaredDivisor.has_value());
        EXPECT_EQ(reader.Info().scale.source, ScaleSource::DataRange);
        EXPECT_EQ(reader.Info().scale.divisor, 1.0);
        // Without a norm the scale is judged from the values: the largest is 1.0425, which is
        // within the limit of 2 for factors. The note has to give that number and how many samples
        // were looked at, so that a user can check the decision.
        EXPECT_TRUE(Mentions(reader.Info().scale.note, {"factors", "of its 5 samples", "1.0425", "at most 2"}));
        const std::vector<Sample> samples = ReadAll(reader);
        ASSERT_EQ(samples.size(), 5u);
        EXPECT_EQ(samples[3].id, "4");
        EXPECT_EQ(samples[3].name, "A4");
        // A carriage return and line feed together count as one line end; counted as two, they
        // would nearly double this number.
        EXPECT_EQ(samples[3].line, 16u);
        EXPECT_DOUBLE_EQ(samples[1].values[0], 0.0512);
    }
}

// Line endings of every kind give the same samples and line numbers.
TEST(CgatsReader, LineEndingsOfEveryKind) {
    for (const char* ending : {"\n", "\r\n", "\r"}) {
        SCOPED_TRACE(::testing::PrintToString(std::string(ending)));
        const std::vector<Sample> samples =
            ReadText({Cgats(kTwoBands, 3, {"a 1 2", "b 3 4"}, std::string("ORIGINATOR \"x\"") + ending, ending)});
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[1].id, "b");
        EXPECT_EQ(samples[1].line, 10u);
        EXPECT_EQ(samples[1].values, (std::vector<double>{3, 4}));
    }
}

TEST(CgatsReader, TokensAcrossLinesQuotesAndComments) {
    const std::string text = Cgats("SAMPLE_ID SAMPLE_NAME SPECTRAL_NM390 SPECTRAL_NM380", 4,
                                   {"A1 \"red # not a comment\" 2 # a comment", "1",
                                    "A2 'single quoted' 4 3 A3 \"\" 6 5"});
    const std::vector<Sample> samples = ReadText({text});
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].name, "red # not a comment");
    // Fields are put in wavelength order whatever their order in the file.
    EXPECT_EQ(samples[0].values, (std::vector<double>{1, 2}));
    // A set spread over several lines is reported at the line where it starts.
    EXPECT_EQ(samples[0].line, 8u);
    EXPECT_EQ(samples[1].name, "single quoted");
    // The empty quoted name still counts as a token. If it were dropped, 6 would become the name
    // and the set would be a value short.
    EXPECT_EQ(samples[2].id, "A3");
    EXPECT_EQ(samples[2].values, (std::vector<double>{5, 6}));
}

TEST(CgatsReader, LaterTablesAddSamplesOrAreSkippedWhenNotSpectral) {
    std::string text = Cgats(kTwoBands, 3, {"a 1 2"});
    // A table that keeps the fields of the one before.
    text += "NUMBER_OF_SETS 1\nBEGIN_DATA\nb 3 4\nEND_DATA\n";
    // A calibration table as ArgyllCMS appends one: no spectral fields.
    text += "CAL\nNUMBER_OF_FIELDS 2\nBEGIN_DATA_FORMAT\nRGB_I RGB_R\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\n"
            "BEGIN_DATA\n0 0\nEND_DATA\n";
    std::vector<std::string> warnings;
    const std::vector<Sample> samples = ReadText({text}, &warnings);
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].id, "b");
    // Positions run on across tables rather than starting again at 1 in each.
    EXPECT_EQ(samples[1].position, 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(Mentions(warnings[0], {"table 3 has no spectral fields", "skipped"}));
}

TEST(CgatsReader, AFirstTableWithoutSpectraIsSkipped) {
    // A table without spectra that comes before the spectral one is passed over without a warning,
    // unlike the calibration table in the test above, which follows spectral data.
    const std::string text = Cgats("SAMPLE_ID LAB_L", 2, {"x 50"}) + Cgats(kTwoBands, 3, {"a 0.1 0.2"});
    std::vector<std::string> warnings;
    const std::vector<Sample> samples = ReadText({text}, &warnings);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].id, "a");
    EXPECT_EQ(warnings, std::vector<std::string>{});
}

TEST(CgatsReader, TwoHundredFiftyFiveTablesAreReadAndOneMoreIsRefused) {
    std::string text;
    for (int table = 0; table < 255; ++table) text += Cgats(kTwoBands, 3, {"t" + std::to_string(table) + " 1 2"});
    // The limit is tried from both sides: 255 tables must still pass, and the same text with one
    // more must fail. That keeps the check from being off by one.
    EXPECT_EQ(ReadText({text}).size(), 255u);
    // Each table takes 9 lines; the 256th begins at line 2296.
    text += Cgats(kTwoBands, 3, {"t 1 2"});
    const ReadError error = ErrorOf([&] { ReadText({text}); });
    EXPECT_EQ(error.Line(), 2296u);
    EXPECT_TRUE(Mentions(error.what(), {"text.cgats: line 2296: ", "more than 255 tables"}));
}

TEST(CgatsReader, LimitsOfLineFieldsAndStrings) {
    const std::string longLine(Limits::kLongestLine + 1, 'x');
    ReadError error = ErrorOf([&] { ReadText({Cgats(kTwoBands, 3, {"a 1 2", longLine})}); });
    EXPECT_EQ(error.Line(), 9u);
    EXPECT_TRUE(Mentions(error.Message(), {"longer than 1048576 bytes"}));

    std::string fields;
    for (std::size_t i = 0; i < Limits::kMostFields + 1; ++i) fields += "F" + std::to_string(i) + " ";
    // The declared count of 1 is wrong as well, yet the error must be about the limit. The names
    // are therefore counted while they are read, not first collected and then compared with the
    // declaration.
    error = ErrorOf([&] { ReadText({Cgats(fields, 1, {})}); });
    EXPECT_TRUE(Mentions(error.Message(), {"more than 4096 fields"}));

    // The limit applies to the string between the quotes, here 4097 characters, on a line that is
    // itself far below the line limit.
    const std::string longName = "a \"" + std::string(Limits::kLongestString + 1, 'n') + "\" 1 2";
    error = ErrorOf([&] { ReadText({Cgats("SAMPLE_ID SAMPLE_NAME SPECTRAL_NM380 SPECTRAL_NM390", 4, {longName})}); });
    EXPECT_EQ(error.Line(), 8u);
    EXPECT_TRUE(Mentions(error.Message(), {"a string of more than 4096 bytes"}));
}

// Faults of a file: the line named (0 for none), and what the message says.
struct Fault {
    // Shown as the trace of a failing case, so it should tell the cases apart.
    const char* what;
    std::string text;
    std::size_t line;
    std::vector<std::string> mentions;
};

TEST(CgatsReader, RefusesHostileAndBrokenFiles) {
    const std::vector<Fault> faults = {
        {"include at the start of a line", "CGATS.17\n.INCLUDE \"/etc/hostname\"\n" + Cgats(kTwoBands, 3, {"a 1 2"}),
         2, {"include directives are not accepted"}},
        {"include in a data line", Cgats(kTwoBands, 3, {"1 .INCLUDE \"/etc/hostname\" 50"}), 8,
         {"include directives"}},
        {"include after a keyword value", Cgats(kTwoBands, 3, {"a 1 2"}, "ORIGINATOR \"x\" .include \"/etc/hostname\"\n"),
         2, {"include directives"}},
        {"include with CR-only line endings", "CGATS.17\r$INCLUDE \"/etc/hostname\"\r" + Cgats(kTwoBands, 3, {"a 1 2"}, "", "\r"),
         2, {"include directives"}},
        {"a set count far beyond any integer", "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\n" + kTwoBands +
                                                   "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1e69\nBEGIN_DATA\na 1 2\nEND_DATA\n",
         6, {"NUMBER_OF_SETS '1e69' is not a count of sets"}},
        {"a set count of 30 digits", "CGATS.17\nNUMBER_OF_SETS 123456789012345678901234567890\n", 2,
         {"is not a count of sets"}},
        {"fewer sets than declared", "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\n" + kTwoBands +
                                         "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 3\nBEGIN_DATA\na 1 2\nb 3 4\nEND_DATA\n",
         6, {"NUMBER_OF_SETS says 3, but the data section has 2 complete sets"}},
        {"more sets than declared", "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\n" + kTwoBands +
                                        "\nEND_DATA_FORMAT\nNUMBER_OF_SETS 1\nBEGIN_DATA\na 1 2\nb 3 4\nEND_DATA\n",
         9, {"NUMBER_OF_SETS says 1, but the data section has more sets"}},
        {"a field count that lies", Cgats(kTwoBands, 4, {"a 1 2"}), 7,
         {"NUMBER_OF_FIELDS says 4, but the data format has 3 fields"}},
        {"a field count of 1e69", "CGATS.17\nNUMBER_OF_FIELDS 1e69\n", 2, {"NUMBER_OF_FIELDS '1e69' is not a count"}},
        {"no field count", "CGATS.17\nBEGIN_DATA_FORMAT\n" + kTwoBands + "\nEND_DATA_FORMAT\nBEGIN_DATA\na 1 2\nEND_DATA\n",
         5, {"no NUMBER_OF_FIELDS"}},
        {"NaN", Cgats(kTwoBands, 3, {"a 1 nan"}), 8, {"sample 'a'", "value 'nan' at 390 nm is not a finite number"}},
        {"an infinity", Cgats(kTwoBands, 3, {"a inf 1"}), 8, {"value 'inf' at 380 nm"}},
        {"a number beyond double", Cgats(kTwoBands, 3, {"a 1e999 1"}), 8, {"'1e999'", "not a finite number"}},
        {"a huge number", Cgats(kTwoBands, 3, {"a 1 1e31"}), 8, {"'1e31'", "out of range"}},
        {"a hexadecimal number", Cgats(kTwoBands, 3, {"a 0x10 1"}), 8, {"'0x10'"}},
        {"a set cut short", Cgats(kTwoBands, 3, {"a 1"}), 8,
         {"set 1 has 2 values for 3 fields: no value for 390 nm"}},
        {"no END_DATA", "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\n" + kTwoBands +
                            "\nEND_DATA_FORMAT\nBEGIN_DATA\na 1 2\n",
         7, {"no END_DATA"}},
        {"no END_DATA_FORMAT", "CGATS.17\nNUMBER_OF_FIELDS 3\nBEGIN_DATA_FORMAT\n" + kTwoBands + "\nBEGIN_DATA\n", 5,
         {"no END_DATA_FORMAT before BEGIN_DATA"}},
        {"an unterminated quote", Cgats("SAMPLE_ID SAMPLE_NAME SPECTRAL_NM380", 3, {"a \"name 1"}), 8,
         {"unterminated quoted string"}},
        {"decimal commas after points", Cgats(kTwoBands, 3, {"a 1.5 2", "b 1,5 2"}), 9,
         {"'1,5' has a decimal comma, but earlier numbers of the file have decimal points"}},
        {"decimal points after commas", Cgats(kTwoBands, 3, {"a 1,5 2", "b 1.5 2"}), 9, {"has a decimal point"}},
        {"SPECTRAL_BANDS that lies", Cgats(kTwoBands, 3, {"a 1 2"}, "SPECTRAL_BANDS 3\n"), 8,
         {"SPECTRAL_BANDS says 3, but the data format has 2 spectral fields"}},
        {"SPECTRAL_START_NM that lies", Cgats(kTwoBands, 3, {"a 1 2"}, "SPECTRAL_START_NM \"400.0\"\n"), 8,
         {"SPECTRAL_START_NM says 400, but the first spectral field is at 380 nm"}},
        {"SPECTRAL_NORM zero", Cgats(kTwoBands, 3, {"a 1 2"}, "SPECTRAL_NORM \"0\"\n"), 2,
         {"SPECTRAL_NORM '0' is not a positive number"}},
        {"two fields for one wavelength", Cgats("SAMPLE_ID SPECTRAL_NM380 SPEC_380", 3, {"a 1 2"}), 7,
         {"two fields for 380 nm: SPECTRAL_NM380 and SPEC_380"}},
        {"no spectral fields", Cgats("SAMPLE_ID LAB_L LAB_A LAB_B", 4, {"a 50 0 0"}), 0,
         {"no spectral fields", "LAB_L, LAB_A"}},
        {"plain text", "this is not a measurement file\n", 0, {"not a CGATS file"}},
        {"END_DATA without a table", "CGATS.17\nEND_DATA\n", 2, {"END_DATA without its BEGIN"}},
        {"no sets", Cgats(kTwoBands, 3, {}), 0, {"the file holds no spectra"}},
        {"spectral fields that differ between tables",
         Cgats(kTwoBands, 3, {"a 1 2"}) + Cgats("SAMPLE_ID SPECTRAL_NM380 SPECTRAL_NM400", 3, {"b 1 2"}), 16,
         {"table 2: its spectral fields differ"}},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const ReadError error = ErrorOf([&] { ReadText({fault.text}); });
        // The full message is printed on a mismatch, because a wrong line number often means that
        // another check fired first.
        EXPECT_EQ(error.Line(), fault.line) << error.what();
        EXPECT_EQ(error.File(), "text.cgats");
        EXPECT_TRUE(Mentions(error.what(), fault.mentions));
    }
}

}  // namespace
}  // namespace spektrel::readers
