// CGATS and CSV files of CIELAB colours, as QC software and spreadsheets
// export standards and as a hostile file might be written.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::TemporaryDirectory;

// The tests write small CGATS and CSV files to a temporary folder, ask LabReader::Holds whether
// they are CIELAB files, then open them and call Next until it returns false. Good files are
// checked for ids, names, positions, line numbers and exact values. Refused ones are checked for
// the separate parts of the ReadError: file, line, sample and message. Header faults come from the
// constructor, so Holds and the constructor are expected to agree on the same file. This chart is
// the well-formed CGATS case, and its line breaks matter because line numbers are compared.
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
    // Asking again after the end must give false again, neither a fault nor the last sample once
    // more.
    EXPECT_FALSE(reader.Next(sample));
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].id, "1");
    // The format has no SAMPLE_NAME, so the name comes from SAMPLE_LOC.
    EXPECT_EQ(samples[0].name, "A01");
    EXPECT_EQ(samples[0].line, 12u);
    // An exact comparison of doubles: the value must be the one nearest to the written digits,
    // with no rounding through float on the way.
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
        // The data section is left empty, so the answer can rest on the field names alone and a
        // file without a single set still counts as CIELAB.
        const std::string path = folder.Write("case.cgats", std::string("CGATS.17\nBEGIN_DATA_FORMAT\n") + each.format +
                                                                 "\nEND_DATA_FORMAT\nBEGIN_DATA\nEND_DATA\n");
        EXPECT_EQ(LabReader::Holds(path), each.holds) << each.format;
        // For the same file Holds answers false without throwing, while the constructor throws and
        // gives the reason. The wording is shared by a file with a LAB field too few and one that
        // has all three beside spectral fields.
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
    // A file that cannot be opened is answered with false, not with a ReadError.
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
            // The loop body is empty because reading on is what brings out the fault; the samples
            // before it don't matter here.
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
    // The byte 0x01 is valid UTF-8 but a control character, and it is replaced by U+FFFD just as
    // the stray 0xff in the id is.
    EXPECT_EQ(sample.name, "a\xEF\xBF\xBD");
    // The id and the name are both altered, yet the sample gives one warning, not two.
    ASSERT_EQ(reader.Warnings().size(), 1u);
    EXPECT_NE(reader.Warnings()[0].find("line 6"), std::string::npos) << reader.Warnings()[0];
}

using testing::ReadAll;

TEST(LabReader, CsvHeadingsAsProgramsWriteThem) {
    TemporaryDirectory folder;
    // With semicolons between fields a comma can be the decimal sign, so 40,38 is read as 40.38.
    // Columns such as C*, h and dE are passed over. In the last case the starred headings supply
    // the colour and the 12 under the lone L is ignored; its blank name becomes empty, and the id
    // is the row's position, 1.
    const struct {
        const char* text;  // header and one row
        const char* id;
        const char* name;
        double lab[3];
    } cases[] = {
        {"SAMPLE_ID,SAMPLE_NAME,LAB_L,LAB_A,LAB_B\nS1,ivory,94.75,1.15,3.82\n", "S1", "ivory", {94.75, 1.15, 3.82}},
        {"sample_id,lab_l,lab_a,lab_b\nS1,94.75,1.15,3.82\n", "S1", "", {94.75, 1.15, 3.82}},
        {"ID;Name;L*;a*;b*\n7;red;40,38;36,49;-21,5\n", "7", "red", {40.38, 36.49, -21.5}},  // decimal comma
        {"Sample ID\tL\ta\tb\n7\t40.38\t36.49\t21.5\n", "7", "", {40.38, 36.49, 21.5}},      // the letters, all three
        {"Name,CIE L*,CIE a*,CIE b*\n\"slate, blue\",53.26,2.83,-30.21\n", "1", "slate, blue", {53.26, 2.83, -30.21}},
        {"SAMPLEID,L* (D65/10),a* (D65/10),b* (D65/10),C*,h,dE\nP-77,53.9,3.4,-29.1,29.3,276.7,1.2\n", "P-77", "",
         {53.9, 3.4, -29.1}},
        {"\"b*[D50/2]\",\"L*[D50/2]\",\"a*[D50/2]\"\n-3.5,94.1,1.4\n", "1", "", {94.1, 1.4, -3.5}},  // any order
        {"SAMPLE NAME,CIELAB L*,CIELAB a*,CIELAB b*,L\n , 50,0,0,12\n", "1", "", {50.0, 0.0, 0.0}},  // a lone L is no L*
    };
    for (const auto& each : cases) {
        const std::string path = folder.Write("standards.csv", each.text);
        EXPECT_TRUE(LabReader::Holds(path)) << each.text;
        LabReader reader(path);
        const std::vector<LabSample> samples = ReadAll(reader);
        ASSERT_EQ(samples.size(), 1u) << each.text;
        EXPECT_EQ(samples[0].id, each.id) << each.text;
        EXPECT_EQ(samples[0].name, each.name) << each.text;
        EXPECT_EQ(samples[0].line, 2u) << each.text;
        // The values are expected as L*, a*, b* whatever the column order: the row -3.5,94.1,1.4
        // under b*, L*, a* gives 94.1, 1.4, -3.5.
        for (int k = 0; k < 3; ++k) EXPECT_EQ(samples[0].lab[k], each.lab[k]) << each.text;
    }
}

TEST(LabReader, CsvRowsKeepIdsNamesLinesAndValuesAsWritten) {
    TemporaryDirectory folder;
    const std::string path = folder.Write("standards.csv",
                                          "# exported by the QC bench\r\n"
                                          "SAMPLE_ID,SAMPLE_NAME,L*,a*,b*\r\n"
                                          "1001,\"ivory \"\"01\"\"\",94.7528,1.1505,3.8238\r\n"
                                          "\r\n"
                                          ",unnamed,50,-0,+2e1,\r\n"   // no id, a trailing separator
                                          "1003,  slate blue ,53.2633 , 2.8325,-30.2123\r\n");
    ASSERT_TRUE(LabReader::Holds(path));
    LabReader reader(path);
    EXPECT_EQ(reader.Name(), path);
    const std::vector<LabSample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].id, "1001");
    EXPECT_EQ(samples[0].name, "ivory \"01\"");
    EXPECT_EQ(samples[0].line, 3u);
    EXPECT_EQ(samples[0].lab[0], 94.7528);
    EXPECT_EQ(samples[1].id, "2");  // the position, as for a CGATS set without SAMPLE_ID
    EXPECT_EQ(samples[1].position, 2u);
    EXPECT_EQ(samples[1].line, 5u);
    EXPECT_EQ(samples[1].lab[2], 20.0);
    // Blanks around an unquoted field are dropped, while the one inside the name stays.
    EXPECT_EQ(samples[2].name, "slate blue");
    EXPECT_EQ(samples[2].line, 6u);
    EXPECT_EQ(samples[2].lab[2], -30.2123);
    EXPECT_TRUE(reader.Warnings().empty());
}

TEST(LabReader, CsvWithoutThreeCielabColumnsIsNotCielab) {
    TemporaryDirectory folder;
    // The bare letters count only as a full set: in ID,L*,a,b the L* is found, but a and b do not
    // stand in for a* and b*, so those two are reported missing. Two headings for one role are
    // refused even when their values agree, as with the two 50s under L* and LAB_L.
    const std::pair<const char*, const char*> cases[] = {
        {"SAMPLE_ID,L*,a*,b*,380,390\nS1,50,1,2,40,41\n", "the header names spectral columns: this is a file of spectra, not of CIELAB colours"},
        {"nm,L*,a*,b*\n380,1,2,3\n", "the header names spectral columns: this is a file of spectra, not of CIELAB colours"},
        {"ID,L*,a*\nS1,50,1\n", "the header has no column for b*; CIELAB columns are headed L*, a*, b* (or LAB_L, LAB_A, LAB_B, or L, a, b all three)"},
        {"ID,L,a\nS1,50,1\n", "the header has no column for L*, a*, b*; CIELAB columns are headed L*, a*, b* (or LAB_L, LAB_A, LAB_B, or L, a, b all three)"},
        {"ID,L*,a,b\nS1,50,1,2\n", "the header has no column for a*, b*; CIELAB columns are headed L*, a*, b* (or LAB_L, LAB_A, LAB_B, or L, a, b all three)"},
        {"X,Y,Z\n1,2,3\n", "the header has no column for L*, a*, b*; CIELAB columns are headed L*, a*, b* (or LAB_L, LAB_A, LAB_B, or L, a, b all three)"},
        {"ID,L*,a*,b*,LAB_L\nS1,50,1,2,50\n", "two columns for the same role: 'L*' (column 2) and 'LAB_L' (column 5)"},
        {"ID,Name,L*,a*,b*,SAMPLE_ID\nS1,one,50,1,2,S1\n", "two columns for the same role: 'ID' (column 1) and 'SAMPLE_ID' (column 6)"},
        {"ID,\"L*,a*,b*\n", "unterminated quote"},
    };
    for (const auto& [text, message] : cases) {
        const std::string path = folder.Write("case.csv", text);
        // Even a header that cannot be split, such as the one with an open quote, gives false here
        // rather than a fault.
        EXPECT_FALSE(LabReader::Holds(path)) << text;
        try {
            LabReader reader(path);
            ADD_FAILURE() << text << ": opened";
        } catch (const ReadError& error) {
            EXPECT_EQ(error.File(), path);
            EXPECT_EQ(error.Line(), 1u) << error.what();
            EXPECT_EQ(error.Message(), message) << error.what();
        }
    }
    // A CSV file of spectra stays one for the reader of spectra.
    const std::string spectra = folder.Write("spectra.csv", "SAMPLE_ID,380,390\nS1,40,41\n");
    EXPECT_FALSE(LabReader::Holds(spectra));
    // The same file must open in the reader of spectra, with 380 and 390 as its two wavelengths.
    Reader reader(spectra);
    EXPECT_EQ(reader.Info().wavelengths.size(), 2u);
    // An empty CSV file says so.
    try {
        // A blank line and a comment hold no header, so the file counts as empty although it has
        // bytes.
        LabReader empty(folder.Write("empty.csv", "\n# nothing\n"));
        ADD_FAILURE() << "an empty file opened";
    } catch (const ReadError& error) {
        EXPECT_EQ(error.Message(), "the file is empty");
    }
}

TEST(LabReader, HostileCsvRowsGiveFileLineAndSample) {
    TemporaryDirectory folder;
    const std::string head = "SAMPLE_ID,SAMPLE_NAME,L*,a*,b*\n";
    const struct {
        std::string data;
        std::size_t line;
        const char* sample;
        std::string message;
    } cases[] = {
        {"S1,one,50,nan,2\n", 2, "'S1'", "a* 'nan' (column 4) is not a finite number"},
        {"S1,one,50,1,inf\n", 2, "'S1'", "b* 'inf' (column 5) is not a finite number"},
        {"S1,one,50,1,-1e31\n", 2, "'S1'", "b* '-1e31' (column 5) is out of range"},
        {"S1,one,50,1,2\nS2,two,5O,1,2\n", 3, "'S2'", "L* '5O' (column 3) is not a finite number"},
        {"S1,one,50,1,2\nS2,two,50,1,2,3\n", 3, "row 2", "6 fields where the header has 5"},
        {"S1,one,50,,2\n", 2, "'S1'", "no value of a* (column 4)"},
        {"S1,one,50,1\n", 2, "row 1", "4 fields where the header has 5"},
        {"S1,one,50;1;2\n", 2, "row 1", "3 fields where the header has 5"},
        {"S1,\"one,50,1,2\n", 2, "row 1", "unterminated quote"},
        {"S1,one,50,1,2" + std::string(5000, ',') + "x\n", 2, "row 1", "more than 4096 fields where the header has 5"},
        {"S1,one,50,1,2\n" + std::string(Limits::kLongestLine + 1, '5') + "\n", 3, "",
         "the line is longer than 1048576 bytes; is this a measurement file?"},
    };
    for (const auto& each : cases) {
        const std::string path = folder.Write("hostile.csv", head + each.data);
        try {
            LabReader reader(path);
            // The samples are thrown away; reading to the end is needed because these headers are
            // good and the faults lie in the rows.
            ReadAll(reader);
            ADD_FAILURE() << each.message << ": read";
        } catch (const ReadError& error) {
            EXPECT_EQ(error.File(), path);
            EXPECT_EQ(error.Line(), each.line) << error.what();
            EXPECT_EQ(error.SampleText(), each.sample) << error.what();
            EXPECT_EQ(error.Message(), each.message) << error.what();
        }
    }
    // An id that is no UTF-8 text is kept, its bytes replaced, with a warning.
    const std::string path = folder.Write("names.csv", head + "S\xff,\"a\x01\",50,1,2\n");
    LabReader reader(path);
    const std::vector<LabSample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].id, "S\xEF\xBF\xBD");
    EXPECT_EQ(samples[0].name, "a\xEF\xBF\xBD");
    // As with CGATS, one warning covers both the id and the name of the sample.
    ASSERT_EQ(reader.Warnings().size(), 1u);
    EXPECT_NE(reader.Warnings()[0].find("line 2"), std::string::npos) << reader.Warnings()[0];
}

}  // namespace
}  // namespace spektrel::readers
