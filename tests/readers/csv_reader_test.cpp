// CSV files as spreadsheets and scripts write them: one spectrum per row or
// per column, three separators, decimal commas, and their faults.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;
using testing::ReadAll;
using testing::ReadText;

TEST(CsvReader, RowsWithIdNameAndWavelengthColumns) {
    Reader reader(Fixture("rows_factor.csv"));
    EXPECT_EQ(reader.Info().format, Format::Csv);
    EXPECT_EQ(reader.Info().wavelengths.size(), 36u);
    const std::vector<Sample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[1].id, "A2");
    EXPECT_EQ(samples[1].name, "red tile");
    EXPECT_EQ(samples[1].line, 3u);
    EXPECT_EQ(samples[1].column, 0u);
}

// Each spectrum runs down a column, so a sample is placed by its column, and its line is that of
// the header. Columns count from 1 and the first holds the wavelengths, so samples[4] is in column
// 1 + 5 = 6. Its id is the running number, and the header text becomes the name.
TEST(CsvReader, ColumnsWithSemicolonsAndDecimalCommas) {
    Reader reader(Fixture("columns_percent_semicolon.csv"));
    const std::vector<Sample> samples = ReadAll(reader);
    ASSERT_EQ(samples.size(), 5u);
    EXPECT_EQ(samples[4].id, "5");
    EXPECT_EQ(samples[4].name, "A5");
    EXPECT_EQ(samples[4].column, 6u);
    EXPECT_EQ(samples[4].line, 1u);
    EXPECT_EQ(reader.Info().scale.divisor, 100.0);
}

TEST(CsvReader, ByteOrderMarkCommentsBlankLinesTabsAndTrailingSeparators) {
    const std::string text =
        "\xEF\xBB\xBF# exported spectra\n\nID\tName\t380 nm\t390nm\t\n1\t\"a\tb\"\t0,5\t0,25\t\n\n# end\n";
    const std::vector<Sample> samples = ReadText({text, "spectra.tsv"});
    ASSERT_EQ(samples.size(), 1u);
    // The literal is split because a hex escape takes every hex digit after it, so an unbroken
    // \xBDb would swallow the b.
    EXPECT_EQ(samples[0].name, "a\xEF\xBF\xBD" "b");  // the tab inside the name is a control character
    EXPECT_EQ(samples[0].values, (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(samples[0].line, 4u);
}

// Rows of a column file may run either way.
TEST(CsvReader, ADescendingColumnFileIsReadInOrder) {
    FileInfo info;
    const std::vector<Sample> samples = ReadText({"nm,A\n400,3\n390,2\n380,1\n", "down.csv"}, nullptr, &info);
    // Wavelengths come out ascending whichever way the rows run, and the values must turn with
    // them: the row 380,1 is last in the file but gives the first value.
    EXPECT_EQ(info.wavelengths, (std::vector<double>{380, 390, 400}));
    EXPECT_EQ(samples.at(0).values, (std::vector<double>{1, 2, 3}));
}

TEST(CsvReader, RefusesBrokenFiles) {
    struct Fault {
        const char* what;
        std::string text;
        // 0 stands for a fault of the file as a whole, such as a header with no rows under it.
        std::size_t line;
        std::vector<std::string> mentions;
    };
    const std::string header = "SAMPLE_ID,380,390,400\n";
    const std::vector<Fault> faults = {
        {"text value", header + "1,50,50,50\n2,50,abc,50\n", 3, {"sample '2'", "value 'abc' at 390 nm is not a finite number"}},
        {"infinite value", header + "1,50,1e999,50\n", 2, {"'1e999'"}},
        {"huge value", header + "1,50,-2e30,50\n", 2, {"'-2e30'", "out of range"}},
        {"empty cell", header + "1,50,,50\n", 2, {"no value at 390 nm"}},
        {"short row", header + "1,50,50\n", 2, {"3 fields where the header has 4"}},
        {"long row", header + "1,50,50,50,50\n", 2, {"5 fields where the header has 4"}},
        // Separators beyond the most fields kept hide no value after them.
        {"a row past the most fields", header + "1,50,50,50" + std::string(5000, ',') + "60\n", 2,
         {"more than 4096 fields where the header has 4"}},
        {"a column file row past the most fields", "nm,A\n380,1" + std::string(5000, ',') + "2\n", 2,
         {"more than 4096 fields where the header has 2"}},
        {"unterminated quote", header + "\"1,50,50,50\n", 2, {"unterminated quote"}},
        {"no wavelength columns", "name,colour,size\na,red,3\n", 1, {"no wavelength columns"}},
        {"two columns for one wavelength", "SAMPLE_ID,380,nm380\n1,50,50\n", 1, {"two columns for 380 nm"}},
        {"no rows", header + "# nothing\n", 0, {"no spectra below the header"}},
        {"a column file with a bad wavelength", "nm,A\n380,1\nabc,2\n", 3, {"'abc' is not a wavelength in nm"}},
        {"a column file with a bad value", "nm,A,B\n380,1,2\n390,1,x\n", 3, {"sample '2'", "value 'x' (column 3)"}},
        {"a column file without rows", "nm,A\n", 0, {"no spectra below the header"}},
        {"a column file out of order", "nm,A\n380,1\n390,1\n385,1\n400,1\n", 4,
         {"the wavelength 385 nm follows 390 nm, but the rows before run ascending"}},
        {"a descending column file out of order", "nm,A\n400,1\n390,1\n395,1\n", 4, {"run descending"}},
        {"too many fields", "SAMPLE_ID," + std::string(5000, ',') + "380\n", 1, {"more than 4096 fields in the header"}},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const ReadError error = ErrorOf([&] { ReadText({fault.text, "bad.csv"}); });
        EXPECT_EQ(error.Line(), fault.line) << error.what();
        EXPECT_TRUE(Mentions(error.what(), fault.mentions));
    }
}

}  // namespace
}  // namespace spektrel::readers
