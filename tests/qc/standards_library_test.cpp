// Standards added from files and as 36 bands, read back, refused and removed.
#include <cmath>
#include <cstring>

#include "spektrel_readers.hpp"
#include "standards_test_support.h"

namespace spektrel::qc::testing {
namespace {

TEST(StandardsAdd, EverySampleOfAFileBecomesAStandardWithItsProvenanceAndOwnValues) {
    TemporaryFolder folder;
    const std::string file = folder.File("standards.txt");
    WriteText(file, CgatsText({{"A1", "\"Red 485\""}, {"A2", "\"\""}, {"A3", "\"Blue\""}}));
    Library library(folder.File("standards.db"), true);
    ASSERT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_OK) << library.Message();
    spektrel_qc_standards_add_options options{};
    // Lower case and the space after the comma are deliberate: the stored text is expected in one
    // normal form, "D65/10,A/10".
    options.illuminants = "d65/10, A/10";
    // Unlike the illuminants, this text must be stored exactly as given. The bound de00@A refers
    // to illuminant A, so A has to be in the list above; the refusal test has the case where it is
    // not.
    options.tolerances = "de00<=1.0; dl=-0.8..0.8; de00@A<=2";
    ASSERT_EQ(spektrel_qc_standards_add_file(library.handle, file.c_str(), &options), SPEKTREL_QC_STANDARDS_OK)
        << library.Message();
    // Named by the name, or by the id where the name is empty; in file order.
    ASSERT_EQ(spektrel_qc_standards_added_count(library.handle), 3u);
    // Index 1 is the second sample of the file, whose quoted name is empty, so its id stands in.
    EXPECT_STREQ(spektrel_qc_standards_added_name(library.handle, 1), "A2");
    // The library lists its names sorted, whereas the added names above follow the file: Red 485,
    // A2, Blue.
    EXPECT_EQ(library.Names(), (std::vector<std::string>{"A2", "Blue", "Red 485"}));

    // The returned standard belongs to the caller and is released with spektrel_qc_stored_free at
    // the end of the test.
    spektrel_qc_stored_standard* red = spektrel_qc_standards_get(library.handle, "Red 485");
    ASSERT_NE(red, nullptr) << library.Message();
    EXPECT_STREQ(spektrel_qc_stored_text(red, SPEKTREL_QC_STORED_SOURCE_FILE), file.c_str());
    EXPECT_STREQ(spektrel_qc_stored_text(red, SPEKTREL_QC_STORED_SOURCE_ID), "A1");
    EXPECT_STREQ(spektrel_qc_stored_text(red, SPEKTREL_QC_STORED_FORMAT), "CGATS");
    EXPECT_EQ(spektrel_qc_stored_source_line(red), kFirstDataLine);
    EXPECT_STREQ(spektrel_qc_stored_text(red, SPEKTREL_QC_STORED_ILLUMINANTS), "D65/10,A/10");
    EXPECT_STREQ(spektrel_qc_stored_text(red, SPEKTREL_QC_STORED_TOLERANCES), options.tolerances);
    // A UTC time with milliseconds, such as 2026-03-01T10:00:00.000Z, has 24 characters.
    EXPECT_EQ(std::strlen(spektrel_qc_stored_text(red, SPEKTREL_QC_STORED_ADDED_AT)), 24u);
    // The 36 bands as the readers pick them, and the file's 40 values as written.
    const float* spectrum = spektrel_qc_stored_spectrum(red);
    for (int band = 0; band < SPEKTREL_QC_STANDARDS_BANDS; ++band) {
        // Repeats what the file went through: the percent value rounded to four decimals, then
        // divided by 100 as a double and narrowed to float last. The comparison is exact, so
        // another order of these steps could differ in the last bit. Band 0 is 380 nm and band 35
        // is 730 nm.
        const double written = std::round(PercentValue(0, 380.0 + 10 * band) * 1e4) / 1e4;
        EXPECT_EQ(spectrum[band], static_cast<float>(written / 100.0)) << band;
    }
    // The file's own grid is wider than the bands: 40 values from 360 to 750 nm in steps of 10, so
    // band 0 corresponds to native index 2.
    ASSERT_EQ(spektrel_qc_stored_native_count(red), 40u);
    EXPECT_EQ(spektrel_qc_stored_native_wavelengths(red)[0], 360.0);
    EXPECT_EQ(spektrel_qc_stored_native_values(red)[39], std::round(PercentValue(0, 750.0) * 1e4) / 1e4);
    // Native values stay in percent as written; the divisor is what turns them into reflectance,
    // so 50 stands for 0.5.
    EXPECT_EQ(spektrel_qc_stored_native_divisor(red), 100.0);
    spektrel_qc_stored_free(red);
}

// White is added first from its own file. Each case then fails as a whole, so the library must
// still hold White alone, even though Ink and Black would have been acceptable by themselves.
TEST(StandardsAdd, DuplicateNamesAddNothingAndNameBothPlaces) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    const std::string first = folder.File("first.txt");
    WriteText(first, CgatsText({{"A1", "\"White\""}}));
    ASSERT_EQ(spektrel_qc_standards_add_file(library.handle, first.c_str(), nullptr), SPEKTREL_QC_STANDARDS_OK);

    struct Case {
        const char* what;
        std::vector<FileSample> samples;
        std::vector<std::string> named;  // parts of the message
    };
    const Case cases[] = {
        {"twice in one file", {{"B1", "\"Grey\""}, {"B2", "\"Ink\""}, {"B3", "\"Grey\""}},
         {"line 11", "second standard named 'Grey'", "line 9", "nothing was added"}},
        {"already in the library", {{"C1", "\"Black\""}, {"C2", "\"White\""}},
         {"line 10", "'White' is already in the library", first, "'A1'", "nothing was added"}},
    };
    for (const Case& c : cases) {
        // Both cases write to the same path, so the second replaces the first file's text.
        const std::string file = folder.File("second.txt");
        WriteText(file, CgatsText(c.samples));
        EXPECT_EQ(spektrel_qc_standards_add_file(library.handle, file.c_str(), nullptr),
                  SPEKTREL_QC_STANDARDS_DUPLICATE) << c.what;
        for (const std::string& part : c.named) EXPECT_NE(library.Message().find(part), std::string::npos) << c.what << ": " << library.Message();
        EXPECT_EQ(library.Names(), std::vector<std::string>{"White"}) << c.what;
    }
}

TEST(StandardsAdd, RefusedInputChangesNothingAndSaysWhy) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    const std::string good = folder.File("good.txt");
    WriteText(good, CgatsText({{"A1", "\"White\""}}));
    const std::string narrow = folder.File("narrow.txt");
    // Two bands from 400 to 410 nm cannot fill the 36 bands, which start at 380 nm.
    WriteText(narrow, "SAMPLE_ID,400,410\nX,50,50\n");
    // Only the path is made; nothing is written there, so opening it must fail.
    const std::string missing = folder.File("missing.txt");
    struct Case {
        std::string file;
        const char* illuminants;
        const char* tolerances;
        int status;
        const char* part;
    };
    // The option cases use a file that would be accepted, so the status can only come from the
    // options. The third is well formed but asks for a bound under A while just D65/10 is listed.
    // The last two turn this round, with no options and an unusable file.
    const Case cases[] = {
        {good, nullptr, "de00<=", SPEKTREL_QC_STANDARDS_BAD_OPTION, "de00<="},
        {good, nullptr, "dq<=1", SPEKTREL_QC_STANDARDS_BAD_OPTION, "dq"},
        {good, "D65/10", "de00@A<=2", SPEKTREL_QC_STANDARDS_BAD_OPTION, "A"},
        {good, "D65/7", nullptr, SPEKTREL_QC_STANDARDS_BAD_OPTION, "D65/7"},
        {good, "D65;A", nullptr, SPEKTREL_QC_STANDARDS_BAD_OPTION, "ILLUMINANT/OBSERVER"},
        {narrow, nullptr, nullptr, SPEKTREL_QC_STANDARDS_FILE, "400 to 410 nm"},
        {missing, nullptr, nullptr, SPEKTREL_QC_STANDARDS_FILE, "missing.txt"},
    };
    for (const Case& c : cases) {
        // Zeroed first, so a field that a case does not set is null.
        spektrel_qc_standards_add_options options{};
        options.illuminants = c.illuminants;
        options.tolerances = c.tolerances;
        EXPECT_EQ(spektrel_qc_standards_add_file(library.handle, c.file.c_str(), &options), c.status) << c.part;
        EXPECT_NE(library.Message().find(c.part), std::string::npos) << library.Message();
        EXPECT_TRUE(library.Names().empty()) << c.part;
    }
}

// Names are kept byte for byte, never read as SQL or markup; text that is
// not UTF-8 is refused from a caller and made safe (with a warning) from a file.
TEST(StandardsNames, HostileNamesAreKeptExactlyAndInvalidTextIsRefused) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    // These hold an SQL quote and statement, both kinds of quotation marks, markup, characters
    // beyond ASCII, the wildcards of LIKE and GLOB, and outer spaces that must not be trimmed.
    const std::vector<std::string> names = {
        "Robert'); DROP TABLE standards;--", "\"quoted\" and 'single'", "<b>bold</b> & <script>x</script>",
        "Grün 100 % — ½", "a%_b*?[c]", "  spaced  ",
    };
    const std::vector<float> grey = Grey(0.5f);
    for (const std::string& name : names) {
        EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, name.c_str(), grey.data(), nullptr),
                  SPEKTREL_QC_STANDARDS_OK) << name << ": " << library.Message();
    }
    // A second loop, so that each lookup happens with all the names stored and has to pick out its
    // own.
    for (const std::string& name : names) {
        spektrel_qc_stored_standard* standard = spektrel_qc_standards_get(library.handle, name.c_str());
        ASSERT_NE(standard, nullptr) << name;
        // One side is a std::string, so this compares the text and not the pointers.
        EXPECT_EQ(spektrel_qc_stored_text(standard, SPEKTREL_QC_STORED_NAME), name);
        spektrel_qc_stored_free(standard);
    }
    EXPECT_EQ(library.Names().size(), names.size());
    // A name that differs only in case, or a LIKE pattern, is another name.
    EXPECT_EQ(spektrel_qc_standards_get(library.handle, "grün 100 % — ½"), nullptr);
    EXPECT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_NOT_FOUND);
    // As a LIKE pattern this would match the stored name that starts with "a%_b".
    EXPECT_EQ(spektrel_qc_standards_get(library.handle, "a%"), nullptr);

    // In turn: a Latin-1 byte that is not UTF-8, a control character, an empty name and one of
    // spaces only. Spaces around other text are allowed, as "  spaced  " shows.
    for (const char* bad : {"caf\xE9", "line\nbreak", "", "   "}) {
        EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, bad, grey.data(), nullptr),
                  SPEKTREL_QC_STANDARDS_INVALID) << library.Message();
    }
    const std::vector<float> broken(SPEKTREL_QC_STANDARDS_BANDS, std::nanf(""));
    EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, "NaN", broken.data(), nullptr),
              SPEKTREL_QC_STANDARDS_INVALID);
    // All the bands are NaN; the message names the first of them.
    EXPECT_NE(library.Message().find("380 nm"), std::string::npos);

    const std::string file = folder.File("latin1.txt");
    WriteText(file, CgatsText({{"L1", "\"Caf\xE9\""}}));
    ASSERT_EQ(spektrel_qc_standards_add_file(library.handle, file.c_str(), nullptr), SPEKTREL_QC_STANDARDS_OK)
        << library.Message();
    EXPECT_STREQ(spektrel_qc_standards_added_name(library.handle, 0), "Caf\xEF\xBF\xBD");
    ASSERT_GE(spektrel_qc_standards_warning_count(library.handle), 1u);
    // One more than before: the file's sample was added, and none of the refused names or the NaN
    // spectrum left a row.
    EXPECT_EQ(library.Names().size(), names.size() + 1);
}

TEST(StandardsRemove, RemovesTheStandardAndOnlyIt) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    const std::vector<float> grey = Grey(0.25f);
    // Both have the same spectrum, so only the name can tell which one to remove.
    for (const char* name : {"One", "Two"}) spektrel_qc_standards_add_spectrum(library.handle, name, grey.data(), nullptr);
    EXPECT_EQ(spektrel_qc_standards_remove(library.handle, "One"), SPEKTREL_QC_STANDARDS_OK);
    EXPECT_EQ(spektrel_qc_standards_remove(library.handle, "One"), SPEKTREL_QC_STANDARDS_NOT_FOUND);
    EXPECT_NE(library.Message().find("no standard named 'One'"), std::string::npos) << library.Message();
    EXPECT_EQ(library.Names(), std::vector<std::string>{"Two"});
}

// What export writes, the readers read back as the very same 36 bands (and
// CGATS as the file's own values with its scale), in both formats, whether the
// standards share their file's grid or go out as the 36 bands.
TEST(StandardsExport, BothFormatsReadBackAsTheSameValues) {
    TemporaryFolder folder;
    Library library(folder.File("standards.db"), true);
    const std::string file = folder.File("standards.txt");
    WriteText(file, CgatsText({{"A1", "'Say \"cheese\"'"}, {"A2", "\"Dark & <b>\""}, {"A3", "\"<td>cell</td>\""}}));
    ASSERT_EQ(spektrel_qc_standards_add_file(library.handle, file.c_str(), nullptr), SPEKTREL_QC_STANDARDS_OK)
        << library.Message();

    // Reads an export back and compares every sample with its standard; the count read.
    const auto readBack = [&](int format, const char* name, std::size_t wavelengths) {
        size_t size = 0;
        const char* text = spektrel_qc_standards_export(library.handle, name, format, &size);
        EXPECT_NE(text, nullptr) << library.Message();
        // A lambda that returns a value cannot use ASSERT macros, which return nothing, so null is
        // checked by hand here and in the loop.
        if (text == nullptr) return std::size_t{0};
        readers::Reader reader(text, size);
        if (format == SPEKTREL_QC_STANDARDS_EXPORT_CXF3) {
            EXPECT_EQ(reader.Info().format, readers::Format::Cxf3);
        }
        EXPECT_EQ(reader.Info().wavelengths.size(), wavelengths) << format;
        const readers::Resampler grid(reader.Info(), readers::kReflectanceGrid, {}, "a test");
        std::vector<readers::Sample> samples;
        // One chunk is enough, since the exports here hold at most four samples.
        const std::size_t count = reader.ReadChunk(samples, 10);
        for (const readers::Sample& sample : samples) {
            spektrel_qc_stored_standard* standard = spektrel_qc_standards_get(library.handle, sample.name.c_str());
            EXPECT_NE(standard, nullptr) << sample.name;
            if (standard == nullptr) continue;
            float picked[SPEKTREL_QC_STANDARDS_BANDS];
            grid.Apply(sample, reader.Info().scale.divisor, picked);
            // Compares the bits of all 36 floats, with no tolerance: writing, reading and picking
            // the bands must lose nothing.
            EXPECT_EQ(std::memcmp(picked, spektrel_qc_stored_spectrum(standard), sizeof picked), 0)
                << format << " " << sample.name;
            // Only here does the export carry the file's percent values, so they can be compared
            // directly. In the other exports the bands are the whole check.
            if (format == SPEKTREL_QC_STANDARDS_EXPORT_CGATS && wavelengths == 40) {
                EXPECT_EQ(reader.Info().scale.divisor, 100.0);
                const double* native = spektrel_qc_stored_native_values(standard);
                EXPECT_EQ(sample.values, std::vector<double>(native, native + 40));
            }
            spektrel_qc_stored_free(standard);
        }
        return count;
    };
    for (int format : {SPEKTREL_QC_STANDARDS_EXPORT_CGATS, SPEKTREL_QC_STANDARDS_EXPORT_CXF3}) {
        EXPECT_EQ(readBack(format, nullptr, 40), 3u) << format;
        // This name holds double quotes, so the export must quote it in a way that the reader
        // undoes.
        EXPECT_EQ(readBack(format, "Say \"cheese\"", 40), 1u) << format;
    }

    // A standard without a file's values sends them all out as the 36 bands;
    // a band above 1 (fluorescent) and a tiny one keep their scale.
    std::vector<float> odd = Grey(0.1f);
    // Index 3 is 410 nm and index 7 is 450 nm. Together they span seven powers of ten, so writing
    // a fixed number of decimals would lose the small one.
    odd[3] = 1.7f;
    odd[7] = 1e-7f;
    ASSERT_EQ(spektrel_qc_standards_add_spectrum(library.handle, "Bands", odd.data(), nullptr), SPEKTREL_QC_STANDARDS_OK);
    for (int format : {SPEKTREL_QC_STANDARDS_EXPORT_CGATS, SPEKTREL_QC_STANDARDS_EXPORT_CXF3}) {
        // Four is the three from the file and Bands. One standard without native values is enough
        // to move the whole export to 36 wavelengths.
        EXPECT_EQ(readBack(format, nullptr, 36), 4u) << format;
    }
    size_t size = 0;
    EXPECT_EQ(spektrel_qc_standards_export(library.handle, "Nobody", SPEKTREL_QC_STANDARDS_EXPORT_CGATS, &size), nullptr);
    EXPECT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_NOT_FOUND);
    // 7 is neither of the two formats. The null name is valid, so the refusal is about the format.
    EXPECT_EQ(spektrel_qc_standards_export(library.handle, nullptr, 7, &size), nullptr);
    EXPECT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_BAD_OPTION);
}

}  // namespace
}  // namespace spektrel::qc::testing
