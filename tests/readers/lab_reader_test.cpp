// CGATS files of CIELAB colours, as QC software exports its standards and as
// a hostile file might be written.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::TemporaryDirectory;

const std::string kChart =
    "IT8.7/2\n"
    "ORIGINATOR \"colour lab\"\n"
    "DESCRIPTOR \"ColorChecker 24\"\n"
    "\n"
    "NUMBER_OF_FIELDS 5\n"
    "BEGIN_DATA_FORMAT\n"
    "SAMPLE_ID SAMPLE_LOC LAB_L LAB_A LAB_B\n"
    "END_DATA_FORMAT\n"
    "\n"
    "NUMBER_OF_SETS 3\n"
    "BEGIN_DATA\n"
    "1 A01 37.99   13.56   14.06\n"
    "2 A02 65.71   18.13   17.81\n"
    "3 \"A 03\"\n"
    "  49.93 -4.88 -21.93   # a set may run over lines\n"
    "END_DATA\n";

TEST(LabReader, ReadsIdsNamesLinesAndValuesAsWritten) {
    TemporaryDirectory folder;
    const std::string path = folder.Write("chart.cie", kChart);
    ASSERT_TRUE(LabReader::Holds(path));
    LabReader reader(path);
    EXPECT_EQ(reader.Name(), path);
    std::vector<LabSample> samples;
    LabSample sample;
    while (reader.Next(sample)) samples.push_back(sample);
    EXPECT_FALSE(reader.Next(sample));
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].id, "1");
    EXPECT_EQ(samples[0].name, "A01");
    EXPECT_EQ(samples[0].line, 12u);
    EXPECT_EQ(samples[0].lab[0], 37.99);
    EXPECT_EQ(samples[0].lab[2], 14.06);
    EXPECT_EQ(samples[2].name, "A 03");
    EXPECT_EQ(samples[2].position, 3u);
    EXPECT_EQ(samples[2].line, 14u);
    EXPECT_EQ(samples[2].lab[1], -4.88);
    EXPECT_TRUE(reader.Warnings().empty());
}

TEST(LabReader, HoldsOnlyFilesOfCielabWithoutSpectra) {
    TemporaryDirectory folder;
    const struct {
        const char* format;
        bool holds;
    } cases[] = {
        {"SAMPLE_ID LAB_L LAB_A LAB_B", true},
        {"sample_id lab_l lab_a lab_b", true},  // field names are read without letter case
        {"SAMPLE_ID LAB_L LAB_A", false},
        {"SAMPLE_ID LAB_L LAB_A LAB_B SPECTRAL_NM380", false},  // a file of spectra
        {"SAMPLE_ID XYZ_X XYZ_Y XYZ_Z", false},
    };
    for (const auto& each : cases) {
        const std::string path = folder.Write("case.cgats", std::string("CGATS.17\nBEGIN_DATA_FORMAT\n") + each.format +
                                                                 "\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n");
        EXPECT_EQ(LabReader::Holds(path), each.holds) << each.format;
        if (!each.holds) {
            try {
                LabReader reader(path);
                ADD_FAILURE() << each.format << ": opened";
            } catch (const ReadError& error) {
                EXPECT_NE(error.Message().find("no CIELAB fields"), std::string::npos) << error.what();
                EXPECT_EQ(error.File(), path);
            }
        }
    }
    EXPECT_FALSE(LabReader::Holds("-"));  // standard input cannot be read twice
    EXPECT_FALSE(LabReader::Holds(folder.Path("absent.cgats")));
    EXPECT_FALSE(LabReader::Holds(folder.Path()));  // a directory
}

TEST(LabReader, HostileFilesGiveFileLineAndSample) {
    TemporaryDirectory folder;
    const std::string head = "CGATS.17\nBEGIN_DATA_FORMAT\nSAMPLE_ID SAMPLE_NAME LAB_L LAB_A LAB_B\nEND_DATA_FORMAT\nBEGIN_DATA\n";
    const struct {
        std::string data;
        std::size_t line;
        const char* sample;
        const char* message;
    } cases[] = {
        {"S1 one 50 nan 2\nEND_DATA\n", 6, "'S1'", "LAB_A 'nan' is not a finite number"},
        {"S1 one 50 1 -1e31\nEND_DATA\n", 6, "'S1'", "LAB_B '-1e31' is out of range"},
        {".INCLUDE other.cgats\n", 6, "", "include directives are not accepted; the file must hold its data itself"},
        {"S1 one 50 1 2\nS2 two\nEND_DATA\n", 8, "set 2", "the set has 2 values, the data format 5 fields"},
    };
    for (const auto& each : cases) {
        const std::string path = folder.Write("hostile.cgats", head + each.data);
        try {
            LabReader reader(path);
            LabSample sample;
            while (reader.Next(sample)) {
            }
            ADD_FAILURE() << each.message << ": read";
        } catch (const ReadError& error) {
            EXPECT_EQ(error.Line(), each.line) << error.what();
            EXPECT_EQ(error.SampleText(), each.sample) << error.what();
            EXPECT_EQ(error.Message(), each.message) << error.what();
        }
    }
    // An id that is no UTF-8 text is kept, its bytes replaced, with a warning.
    const std::string path = folder.Write("names.cgats", head + "\"S\xff\" \"a\x01\" 50 1 2\nEND_DATA\n");
    LabReader reader(path);
    LabSample sample;
    ASSERT_TRUE(reader.Next(sample));
    EXPECT_EQ(sample.id, "S\xEF\xBF\xBD");
    EXPECT_EQ(sample.name, "a\xEF\xBF\xBD");
    ASSERT_EQ(reader.Warnings().size(), 1u);
    EXPECT_NE(reader.Warnings()[0].find("line 6"), std::string::npos) << reader.Warnings()[0];
}

}  // namespace
}  // namespace spektrel::readers
