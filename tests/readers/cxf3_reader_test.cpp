// CxF3 documents: objects, colour specifications and their conditions, the
// wavelength grid, and documents that try to reach outside themselves.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "reader_test_support.h"

namespace spektrel::readers {
namespace {

using testing::ErrorOf;
using testing::Fixture;
using testing::Mentions;
using testing::ReadAll;
using testing::ReadText;

// A document of objects, each "Id|Name|ColorSpecification|StartWL|values".
std::string Cxf(const std::vector<std::string>& objects, const std::string& specifications = "",
                const std::string& prologue = "") {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + prologue +
                       "<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n<cc:Resources>\n"
                       "<cc:ObjectCollection>\n";
    for (const std::string& object : objects) {
        std::vector<std::string> parts;
        std::size_t at = 0;
        // Splits at each bar and keeps empty parts: "1|a||380|0.1" gives "1", "a", "", "380" and
        // "0.1". The text after the last bar is added below the loop. All five parts are indexed,
        // so an object needs its four bars even where a part is empty.
        for (std::size_t bar; (bar = object.find('|', at)) != std::string::npos; at = bar + 1) {
            parts.push_back(object.substr(at, bar - at));
        }
        parts.push_back(object.substr(at));
        // An empty start leaves the StartWL attribute out altogether, so the grid has to come from
        // the specification, or the spectrum has none. An empty specification is still written, as
        // an empty attribute.
        text += "<cc:Object ObjectType=\"Target\" Id=\"" + parts[0] + "\" Name=\"" + parts[1] +
                "\">\n<cc:ColorValues>\n<cc:ReflectanceSpectrum ColorSpecification=\"" + parts[2] + "\"" +
                (parts[3].empty() ? "" : " StartWL=\"" + parts[3] + "\"") + ">" + parts[4] +
                "</cc:ReflectanceSpectrum>\n</cc:ColorValues>\n</cc:Object>\n";
    }
    return text + "</cc:ObjectCollection>\n<cc:ColorSpecificationCollection>\n" + specifications +
           "</cc:ColorSpecificationCollection>\n</cc:Resources>\n</cc:CxF>\n";
}

// Every test of the reader itself, skipped where the build has none.
class Cxf3Reader : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests below need no check
        // of their own.
        if (!testing::kReadsCxf3) GTEST_SKIP() << testing::kNoCxf3Reason;
    }
};

// A build without the reader still knows a CxF3 document, by its content or
// its name, and refuses it for that reason rather than misreading it as CSV.
TEST(Cxf3Unavailable, DocumentsAreRefusedSayingTheBuildHasNoReader) {
    // The reverse of the condition in the fixture, so a build runs either this test or the ones
    // below it.
    if (testing::kReadsCxf3) GTEST_SKIP() << "this build reads CxF3";
    Options forced;
    forced.format = Format::Cxf3;
    // Four ways to recognise a document: a fixture with both the usual name and content, content
    // under a neutral name, a name whose content is not even XML, and a format forced by the
    // caller on plain CSV. The first member is both the trace and the file name expected in the
    // error.
    const std::vector<std::pair<std::string, std::function<void()>>> attempts = {
        {Fixture("conditions.cxf"), [] { Reader reader(Fixture("conditions.cxf")); }},
        {"measurements.txt", [] { ReadText({Cxf({"1|a||380|0.1"}), "measurements.txt"}); }},
        {"export.mxf", [] { ReadText({"not even XML", "export.mxf"}); }},
        {"forced.csv", [&] { ReadText({"SAMPLE_ID,380\n1,0.5\n", "forced.csv", forced}); }},
    };
    for (const auto& [name, attempt] : attempts) {
        SCOPED_TRACE(name);
        const ReadError error = ErrorOf(attempt);
        EXPECT_EQ(error.File(), name);
        EXPECT_EQ(error.Line(), 0u);
        EXPECT_TRUE(Mentions(error.Message(), {"a CxF3 document", "this build of the readers has no CxF3 reader"}));
    }
}

TEST_F(Cxf3Reader, SeveralConditionsNeedAChoiceAndListThem) {
    // With no choice made, the reader must not pick one of the three, as the spectra differ
    // between conditions. The message lists ids and conditions, either of which can then be given
    // as the choice.
    const ReadError error = ErrorOf([] { Reader reader(Fixture("conditions.cxf")); });
    EXPECT_TRUE(Mentions(error.what(), {"conditions.cxf: the objects carry spectra under 3 colour specifications: "
                                        "'CS_M0' (M0), 'CS_M1' (M1), 'CS_M2' (M2); choose one"}));
    Options unknown;
    unknown.colorSpecification = "M3";
    const ReadError none = ErrorOf([&] { Reader reader(Fixture("conditions.cxf"), unknown); });
    EXPECT_TRUE(Mentions(none.what(), {"no colour specification 'M3'", "'CS_M1' (M1)"}));
}

TEST_F(Cxf3Reader, ChoiceByIdOrConditionReadsThoseSpectra) {
    std::vector<std::vector<Sample>> read;
    // An exact id, a condition in lower case, and another condition. The first two must lead to
    // the same spectra, so read[0] and read[1] are compared below, while read[2] has to differ.
    for (const char* choice : {"CS_M0", "m0", "M2"}) {
        Options options;
        options.colorSpecification = choice;
        Reader reader(Fixture("conditions.cxf"), options);
        EXPECT_EQ(reader.Info().format, Format::Cxf3);
        EXPECT_EQ(reader.Info().colorSpecifications, (std::vector<std::string>{"CS_M0", "CS_M1", "CS_M2"}));
        EXPECT_EQ(reader.Info().scale.source, ScaleSource::Declaration);
        EXPECT_EQ(reader.Info().scale.divisor, 1.0);
        EXPECT_EQ(reader.Info().wavelengths.size(), 36u);
        read.push_back(ReadAll(reader));
    }
    ASSERT_EQ(read[0].size(), 5u);
    EXPECT_EQ(read[0][1].id, "A2");
    EXPECT_EQ(read[0][1].name, "red tile");
    // Objects are counted from 1, so the second one has index 2.
    EXPECT_EQ(read[0][1].objectIndex, 2u);
    EXPECT_EQ(read[0][1].line, 18u);
    EXPECT_EQ(read[0][0].values, read[1][0].values);
    EXPECT_DOUBLE_EQ(read[0][1].values[0] - read[2][1].values[0], 0.0034);  // M0 and M2 differ in the UV
    EXPECT_EQ(read[0][1].values[10], read[2][1].values[10]);
}

TEST_F(Cxf3Reader, GridFromTheSpecificationOrTenNanometres) {
    FileInfo info;
    // Only a start is given, so the step falls back to 10 nm, and the three values lie at 400, 410
    // and 420.
    ReadText({Cxf({"1|a||400|0.1 0.2 0.3"}), "a.cxf"}, nullptr, &info);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{400, 410, 420}));
    // The start and step stand only in the specification here. Three values from 380 in steps of 5
    // give 380, 385 and 390.
    const std::string five =
        "<cc:ColorSpecification Id=\"cs\"><cc:MeasurementSpec><cc:WavelengthRange StartWL=\"380\" "
        "Increment=\"5\"/></cc:MeasurementSpec></cc:ColorSpecification>\n";
    const std::vector<Sample> samples = ReadText({Cxf({"1|a|cs||0.1 0.2 0.3", "|b|cs||0.4 0.5 0.6"}, five), "a.cxf"},
                                                 nullptr, &info);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{380, 385, 390}));
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].id, "2");  // no Id: the object's index
    EXPECT_EQ(samples[1].name, "b");
}

// Objects are read collection by collection, the collections in document
// order, so nested ones give them out of document order; each object also
// carries a spectrum under a specification of its own, and the chosen one
// stands among them. Lines and values are still each object's own.
TEST_F(Cxf3Reader, NestedCollectionsAndManySpecificationsKeepEachObjectsLineAndValues) {
    // "(" opens a collection, ")" closes one, a digit is object oN; the
    // objects are numbered in the order they are read.
    const std::string layout = "((( 5 ) 3 4 ) 1 ( 6 ) 2 )";
    std::string text = "<?xml version=\"1.0\"?>\n<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n"
                       "<cc:Resources>\n";
    // Counts the lines finished so far, three for the opening text. The next part therefore lands
    // on line + 1, which is why the positions below are noted before the part is added.
    std::size_t line = 3;
    // Indexed by the object's digit, 1 to 6; element 0 stays unused.
    std::vector<std::size_t> objectLines(7), spectrumLines(7);
    const auto add = [&](const std::string& part) {
        text += part + "\n";
        ++line;
    };
    for (const char c : layout) {
        if (c == '(') add("<cc:ObjectCollection>");
        if (c == ')') add("</cc:ObjectCollection>");
        if (c < '1' || c > '6') continue;
        const std::string n(1, c);
        objectLines[c - '0'] = line + 1;
        add("<cc:Object Id=\"o" + n + "\"><cc:ColorValues>");
        // A decoy: three values of 9 under a specification of the object's own. Were it taken for
        // the chosen one, both the values and their number would be wrong.
        add("<cc:ReflectanceSpectrum ColorSpecification=\"own" + n + "\">9 9 9</cc:ReflectanceSpectrum>");
        spectrumLines[c - '0'] = line + 1;
        add("<cc:ReflectanceSpectrum ColorSpecification=\"CS_M2\">0." + n + " 0.5</cc:ReflectanceSpectrum>");
        add("</cc:ColorValues></cc:Object>");
    }
    text += "<cc:ColorSpecificationCollection>\n";
    // Neither in the order of the objects nor sorted, with the chosen one in the middle, so a
    // lookup by position would find the wrong specification.
    for (const char* id : {"own4", "own1", "own6", "CS_M2", "own2", "own5", "own3"}) {
        // The chosen grid differs from the others in start and step: two values from 400 in steps
        // of 20 lie at 400 and 420.
        const std::string range = std::string(id) == "CS_M2" ? "StartWL=\"400\" Increment=\"20\"" : "StartWL=\"500\"";
        text += "<cc:ColorSpecification Id=\"" + std::string(id) + "\"><cc:MeasurementSpec><cc:WavelengthRange " +
                range + "/></cc:MeasurementSpec></cc:ColorSpecification>\n";
    }
    text += "</cc:ColorSpecificationCollection>\n</cc:Resources>\n</cc:CxF>\n";

    Options m2;
    m2.colorSpecification = "M2";
    FileInfo info;
    const std::vector<Sample> samples = ReadText({text, "nested.cxf", m2}, nullptr, &info);
    // The choice was given as a condition, but the information reports the id that it led to.
    EXPECT_EQ(info.colorSpecification, "CS_M2");
    EXPECT_EQ(info.colorSpecifications.size(), 7u);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{400, 420}));
    ASSERT_EQ(samples.size(), 6u);
    for (std::size_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        const Sample& sample = samples[n - 1];
        EXPECT_EQ(sample.id, "o" + std::to_string(n));
        EXPECT_EQ(sample.objectIndex, n);
        // A sample's line is that of its object, two lines above the chosen spectrum.
        EXPECT_EQ(sample.line, objectLines[n]);
        EXPECT_EQ(sample.values, (std::vector<double>{double(n) / 10.0, 0.5}));
    }
    // A fault in the object read last names its spectrum's line.
    std::string faulty = text;
    // Only object 6 has a spectrum starting with 0.6, so the search finds the right one. The
    // replacement adds no line break, so the recorded lines still hold.
    faulty.replace(faulty.find(">0.6 "), 5, ">0.6x ");
    const ReadError error = ErrorOf([&] { ReadText({faulty, "nested.cxf", m2}); });
    EXPECT_EQ(error.Line(), spectrumLines[6]);
    EXPECT_TRUE(Mentions(error.what(), {"sample 'o6'", "value '0.6x' at 400 nm is not a finite number"}));
}

TEST_F(Cxf3Reader, NothingOutsideTheDocumentIsLoaded) {
    // Declares one entity that points to a file and one with its text in the document. The name of
    // the object below refers to both, and neither text may turn up in it.
    const std::string external =
        "<!DOCTYPE cc:CxF [<!ENTITY secret SYSTEM \"file:///etc/hostname\"> <!ENTITY big \"xxxxxxxx\">]>\n";
    const std::vector<Sample> samples =
        ReadText({Cxf({"1|&secret;&big;||380|0.1"}, "", external), "x.cxf"});
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].name.find("xxxxxxxx"), std::string::npos);
    // Text taken from a file would usually bring its line end along, so a line break in the name
    // would show that the file had been read.
    EXPECT_EQ(samples[0].name.find('\n'), std::string::npos);
}

TEST_F(Cxf3Reader, RefusesBrokenDocuments) {
    struct Fault {
        const char* what;
        std::string text;
        std::size_t line;
        std::vector<std::string> mentions;
    };
    // A fault in a spectrum is reported at its own line: 7 for the first object, 8 for the second
    // spectrum put in before the closing tag. Grids that differ are a fault of the whole second
    // object, so the line is 10, where that object starts. A wrong root or a lack of spectra has
    // no single place and gives 0.
    const std::vector<Fault> faults = {
        {"not well formed", "<?xml version=\"1.0\"?>\n<cc:CxF>\n<cc:Object>\n</cc:CxF>\n", 4,
         {"not a well-formed XML document"}},
        {"another root", "<?xml version=\"1.0\"?>\n<svg/>\n", 0, {"not a CxF3 document", "'svg'"}},
        {"no spectra", Cxf({}), 0, {"no cc:Object with a cc:ReflectanceSpectrum"}},
        {"a value that is not a number", Cxf({"1|a||380|0.1 NaN"}), 7, {"sample '1'", "value 'NaN' at 390 nm"}},
        {"a huge value", Cxf({"1|a||380|0.1 1e300"}), 7, {"'1e300'", "out of range"}},
        {"no StartWL", Cxf({"1|a|||0.1"}), 7, {"the spectrum has no StartWL"}},
        {"no values", Cxf({"1|a||380|  "}), 7, {"the spectrum has no values"}},
        {"grids that differ", Cxf({"1|a||380|0.1 0.2", "2|b||390|0.1 0.2"}), 10,
         {"sample '2'", "object 2 has a spectrum at 390 to 400 nm", "the first one at 380 to 390 nm"}},
        {"two spectra of one specification", Cxf({"1|a||380|0.1"}).replace(
                                                    Cxf({"1|a||380|0.1"}).find("</cc:ColorValues>"), 0,
                                                    "<cc:ReflectanceSpectrum StartWL=\"380\">0.2</cc:ReflectanceSpectrum>"),
         8, {"object 1 has two spectra"}},
    };
    for (const Fault& fault : faults) {
        SCOPED_TRACE(fault.what);
        const ReadError error = ErrorOf([&] { ReadText({fault.text, "bad.cxf"}); });
        EXPECT_EQ(error.Line(), fault.line) << error.what();
        EXPECT_TRUE(Mentions(error.what(), fault.mentions));
    }
}

TEST_F(Cxf3Reader, DocumentsAreBoundedInSize) {
    std::string text = Cxf({"1|a||380|0.1"});
    // The padding alone is as large as the limit, so the document around it takes the total over.
    // Spaces between elements keep it well formed, which leaves its size as the only thing to
    // refuse.
    text.insert(text.find("<cc:Resources>"), std::string(Limits::kLargestDocument, ' '));
    const ReadError error = ErrorOf([&] { ReadText({text, "big.cxf"}); });
    EXPECT_TRUE(Mentions(error.what(), {"big.cxf: the document is larger than 64 MiB"}));
}

}  // namespace
}  // namespace spektrel::readers
