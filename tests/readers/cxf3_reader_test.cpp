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
        // Splits at each bar; the piece after the last bar is added below the loop. "1|a||380|0.1"
        // gives "1", "a", "", "380" and "0.1". An object needs all four bars, even around empty
        // pieces, because parts[4] is read without a check.
        for (std::size_t bar; (bar = object.find('|', at)) != std::string::npos; at = bar + 1) {
            parts.push_back(object.substr(at, bar - at));
        }
        parts.push_back(object.substr(at));
        // Pieces go in unescaped, so a test can put entities, comments or CDATA into a name or a
        // value. An empty ColorSpecification or Id is still written as an empty attribute, while
        // an empty StartWL leaves its attribute out.
        text += "<cc:Object ObjectType=\"Target\" Id=\"" + parts[0] + "\" Name=\"" + parts[1] +
                "\">\n<cc:ColorValues>\n<cc:ReflectanceSpectrum ColorSpecification=\"" + parts[2] + "\"" +
                (parts[3].empty() ? "" : " StartWL=\"" + parts[3] + "\"") + ">" + parts[4] +
                "</cc:ReflectanceSpectrum>\n</cc:ColorValues>\n</cc:Object>\n";
    }
    // The specifications land inside this collection, after the objects. With none given the
    // collection stays, empty.
    return text + "</cc:ObjectCollection>\n<cc:ColorSpecificationCollection>\n" + specifications +
           "</cc:ColorSpecificationCollection>\n</cc:Resources>\n</cc:CxF>\n";
}

// Every test of the reader itself, skipped where the build has none.
class Cxf3Reader : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, so the tests of this fixture need no
        // check of their own.
        if (!testing::kReadsCxf3) GTEST_SKIP() << testing::kNoCxf3Reason;
    }
};

// A build without the reader still knows a CxF3 document, by its content or
// its name, and refuses it for that reason rather than misreading it as CSV.
TEST(Cxf3Unavailable, DocumentsAreRefusedSayingTheBuildHasNoReader) {
    // The reverse of the fixture's condition, which is why this is a plain TEST: under Cxf3Reader
    // it would be skipped in just the builds it is for.
    if (testing::kReadsCxf3) GTEST_SKIP() << "this build reads CxF3";
    Options forced;
    forced.format = Format::Cxf3;
    // Four ways for a document to count as CxF3: a .cxf fixture, XML content under a .txt name, an
    // .mxf name over text that is not XML, and a format forced by the options on what is plainly
    // CSV.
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
    const ReadError error = ErrorOf([] { Reader reader(Fixture("conditions.cxf")); });
    EXPECT_TRUE(Mentions(error.what(), {"conditions.cxf: the objects carry spectra under 3 colour specifications: "
                                        "'CS_M0' (M0), 'CS_M1' (M1), 'CS_M2' (M2); choose one"}));
    // A choice that matches nothing must fail with the same list of what could be chosen, and not
    // fall back to one of the spectra.
    Options unknown;
    unknown.colorSpecification = "M3";
    const ReadError none = ErrorOf([&] { Reader reader(Fixture("conditions.cxf"), unknown); });
    EXPECT_TRUE(Mentions(none.what(), {"no colour specification 'M3'", "'CS_M1' (M1)"}));
}

TEST_F(Cxf3Reader, ChoiceByIdOrConditionReadsThoseSpectra) {
    std::vector<std::vector<Sample>> read;
    // An Id, a condition in lower case, and another condition. The first two must select the same
    // spectra, so read[0] and read[1] agree while read[2] holds the M2 ones.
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
    // Objects count from 1, so the second sample has index 2.
    EXPECT_EQ(read[0][1].objectIndex, 2u);
    EXPECT_EQ(read[0][1].line, 18u);
    EXPECT_EQ(read[0][0].values, read[1][0].values);
    // The difference of two doubles carries rounding, hence the comparison with a tolerance; the
    // values compared below are read as they stand and must match exactly.
    EXPECT_DOUBLE_EQ(read[0][1].values[0] - read[2][1].values[0], 0.0034);  // M0 and M2 differ in the UV
    EXPECT_EQ(read[0][1].values[10], read[2][1].values[10]);
}

TEST_F(Cxf3Reader, GridFromTheSpecificationOrTenNanometres) {
    FileInfo info;
    // No specification describes this spectrum, so the step is the default 10 nm from its own
    // StartWL: three values give 400, 410 and 420.
    ReadText({Cxf({"1|a||400|0.1 0.2 0.3"}), "a.cxf"}, nullptr, &info);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{400, 410, 420}));
    // This specification supplies both start and step. The spectra that use it carry no StartWL,
    // so their three values fall on 380, 385 and 390.
    const std::string five =
        "<cc:ColorSpecification Id=\"cs\"><cc:MeasurementSpec><cc:WavelengthRange StartWL=\"380\" "
        "Increment=\"5\"/></cc:MeasurementSpec></cc:ColorSpecification>\n";
    const std::vector<Sample> samples = ReadText({Cxf({"1|a|cs||0.1 0.2 0.3", "|b|cs||0.4 0.5 0.6"}, five), "a.cxf"},
                                                 nullptr, &info);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{380, 385, 390}));
    ASSERT_EQ(samples.size(), 2u);
    // The helper writes Id="" here, so an empty Id is replaced by the index as well.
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
    // The document is built by hand because Cxf() writes a single flat collection. These are its
    // first three lines, which is where the count below starts.
    std::string text = "<?xml version=\"1.0\"?>\n<cc:CxF xmlns:cc=\"http://colorexchangeformat.com/CxF3-core\">\n"
                       "<cc:Resources>\n";
    std::size_t line = 3;
    // Indexed by object number, 1 to 6; entry 0 is unused.
    std::vector<std::size_t> objectLines(7), spectrumLines(7);
    // All parts that hold objects go through here, one line each, so line is the number of lines
    // written so far and line + 1 that of the part about to be added.
    const auto add = [&](const std::string& part) {
        text += part + "\n";
        ++line;
    };
    for (const char c : layout) {
        if (c == '(') add("<cc:ObjectCollection>");
        if (c == ')') add("</cc:ObjectCollection>");
        // Skips blanks and also the brackets handled above, whose character codes lie below that
        // of '1'.
        if (c < '1' || c > '6') continue;
        const std::string n(1, c);
        objectLines[c - '0'] = line + 1;
        add("<cc:Object Id=\"o" + n + "\"><cc:ColorValues>");
        // Three values against the two of the chosen spectrum, and none of them alike, so reading
        // the wrong spectrum shows in both the grid and the values.
        add("<cc:ReflectanceSpectrum ColorSpecification=\"own" + n + "\">9 9 9</cc:ReflectanceSpectrum>");
        spectrumLines[c - '0'] = line + 1;
        // The first value carries the object's number: o3 holds 0.3 and 0.5.
        add("<cc:ReflectanceSpectrum ColorSpecification=\"CS_M2\">0." + n + " 0.5</cc:ReflectanceSpectrum>");
        add("</cc:ColorValues></cc:Object>");
    }
    text += "<cc:ColorSpecificationCollection>\n";
    // Neither the order of the objects nor that of their numbers, so a specification has to be
    // found by its Id and not by its position.
    for (const char* id : {"own4", "own1", "own6", "CS_M2", "own2", "own5", "own3"}) {
        // Only the chosen specification starts at 400 in steps of 20. A grid taken from any of the
        // others would start at 500.
        const std::string range = std::string(id) == "CS_M2" ? "StartWL=\"400\" Increment=\"20\"" : "StartWL=\"500\"";
        text += "<cc:ColorSpecification Id=\"" + std::string(id) + "\"><cc:MeasurementSpec><cc:WavelengthRange " +
                range + "/></cc:MeasurementSpec></cc:ColorSpecification>\n";
    }
    text += "</cc:ColorSpecificationCollection>\n</cc:Resources>\n</cc:CxF>\n";

    Options m2;
    // The document states no MeasurementCondition, so "M2" can match only by way of the Id CS_M2.
    m2.colorSpecification = "M2";
    FileInfo info;
    const std::vector<Sample> samples = ReadText({text, "nested.cxf", m2}, nullptr, &info);
    EXPECT_EQ(info.colorSpecification, "CS_M2");
    // One specification for each of the six objects, plus the shared CS_M2.
    EXPECT_EQ(info.colorSpecifications.size(), 7u);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{400, 420}));
    ASSERT_EQ(samples.size(), 6u);
    for (std::size_t n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        // Samples are expected in reading order, o1 to o6, although the document has them as 5, 3,
        // 4, 1, 6, 2. The outer collection gives 1 and 2, the one nested first in it 3 and 4, the
        // innermost 5, and the last 6.
        const Sample& sample = samples[n - 1];
        EXPECT_EQ(sample.id, "o" + std::to_string(n));
        EXPECT_EQ(sample.objectIndex, n);
        EXPECT_EQ(sample.line, objectLines[n]);
        // Exact equality holds because dividing n by 10 rounds to the same double as reading the
        // text "0.n".
        EXPECT_EQ(sample.values, (std::vector<double>{double(n) / 10.0, 0.5}));
    }
    // A fault in the object read last names its spectrum's line.
    std::string faulty = text;
    // Only o6 has the value 0.6. The replacement is one character longer but adds no line break,
    // so the lines noted while building still hold.
    faulty.replace(faulty.find(">0.6 "), 5, ">0.6x ");
    const ReadError error = ErrorOf([&] { ReadText({faulty, "nested.cxf", m2}); });
    EXPECT_EQ(error.Line(), spectrumLines[6]);
    EXPECT_TRUE(Mentions(error.what(), {"sample 'o6'", "value '0.6x' at 400 nm is not a finite number"}));
}

// No DTD is read and no entity expanded: a document that declares one, in
// any form, is refused at the declaration, before anything could be loaded
// or grow; a DTD named but not declared in the document is not read.
TEST_F(Cxf3Reader, NothingOutsideTheDocumentIsLoaded) {
    struct Case {
        const char* what;
        std::string prologue;
        std::string name;
        std::size_t line;
        std::vector<std::string> mentions;
    };
    // Each entity from l1 to l9 refers ten times to the one before it, so l9 would expand to 10^9
    // copies of "lol", some 3 GB, from a few hundred bytes of text.
    std::string laughs = "<!DOCTYPE cc:CxF [<!ENTITY l0 \"lol\">";
    for (int i = 1; i < 10; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>\n";
    const std::vector<Case> cases = {
        {"an external entity in an attribute",
         "<!DOCTYPE cc:CxF [<!ENTITY secret SYSTEM \"file:///etc/hostname\"> <!ENTITY big \"xxxxxxxx\">]>\n",
         "&secret;&big;", 2, {"declares the entity 'secret'", "refused"}},
        {"billion laughs", laughs, "&l9;", 2, {"declares the entity 'l0'"}},
        {"a parameter entity", "<!DOCTYPE cc:CxF [<!ENTITY % p SYSTEM \"file:///etc/passwd\"> %p;]>\n", "a", 2,
         {"declares the entity 'p'"}},
        {"a DTD outside the document", "<!DOCTYPE cc:CxF SYSTEM \"file:///etc/hostname\">\n", "&secret;", 2,
         {"names a DTD outside itself (<!DOCTYPE ... SYSTEM or PUBLIC ...>), which is never read"}},
        {"an undeclared entity", "", "&secret;", 5, {"not a well-formed XML document: undefined entity"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadError error = ErrorOf([&] { ReadText({Cxf({"1|" + c.name + "||380|0.1"}, "", c.prologue), "x.cxf"}); });
        EXPECT_EQ(error.Line(), c.line) << error.what();
        EXPECT_TRUE(Mentions(error.what(), c.mentions));
    }
    // The predefined entities and character references are text; a DOCTYPE that declares nothing changes nothing.
    const std::vector<Sample> samples =
        ReadText({Cxf({"1|&lt;&amp;&#x263A;&#233;&gt;||380|0.1"}, "", "<!DOCTYPE cc:CxF>\n"), "x.cxf"});
    ASSERT_EQ(samples.size(), 1u);
    // Each reference becomes its character in UTF-8: &#x263A; the three bytes E2 98 BA and &#233;
    // the two bytes C3 A9.
    EXPECT_EQ(samples[0].name, "<&\xE2\x98\xBA\xC3\xA9>");
}

// A colour specification may stand before or after the objects that use it,
// and a specification no spectrum uses changes nothing.
TEST_F(Cxf3Reader, SpecificationsBeforeOrAfterTheObjectsGiveTheSameGrid) {
    // It brings its own collection element, so it can stand alone in front of the objects. In the
    // "after" text it is therefore nested in the collection that Cxf() writes.
    const std::string specification =
        "<cc:ColorSpecificationCollection><cc:ColorSpecification Id=\"unused\"/><cc:ColorSpecification "
        "Id=\"cs\"><cc:MeasurementSpec><cc:WavelengthRange StartWL=\"400\" Increment=\"20\"/>"
        "<cc:MeasurementCondition>M2_UVExcluded</cc:MeasurementCondition></cc:MeasurementSpec>"
        "</cc:ColorSpecification></cc:ColorSpecificationCollection>\n";
    const std::string after = Cxf({"a|x|cs||0.1 0.2 0.3", "b|y|cs||0.4 0.5 0.6"}, specification);
    std::string before = after;
    // Moves the same bytes to the front, so the two texts differ in order alone. The collection
    // written by Cxf() stays behind the objects, now empty.
    before.erase(before.find(specification), specification.size());
    before.insert(before.find("<cc:ObjectCollection>"), specification);
    Options m2;
    // Matches the condition M2_UVExcluded by its leading M2 and regardless of case; the Id "cs"
    // gives no hint of it.
    m2.colorSpecification = "m2";
    // The cast gives both pointers one type, which the braced list needs to be deduced.
    for (const std::string* text : {&after, static_cast<const std::string*>(&before)}) {
        SCOPED_TRACE(text == &after ? "after" : "before");
        FileInfo info;
        const std::vector<Sample> samples = ReadText({*text, "order.cxf", m2}, nullptr, &info);
        EXPECT_EQ(info.wavelengths, (std::vector<double>{400, 420, 440}));
        EXPECT_EQ(info.colorSpecification, "cs");
        ASSERT_EQ(samples.size(), 2u);
        EXPECT_EQ(samples[1].values, (std::vector<double>{0.4, 0.5, 0.6}));
    }
}

// Comments, CDATA sections, line breaks and blanks inside the values are no
// values of their own: the spectrum is read whole, and its coverage is that
// of every value it holds.
TEST_F(Cxf3Reader, CommentsAndBlanksInsideASpectrumKeepEveryValue) {
    FileInfo info;
    // Both objects hold the same four values. The second breaks them up with comments, a tab, a
    // CRLF and a CDATA section, and must still cover 380 to 410 nm.
    const std::vector<Sample> samples = ReadText(
        {Cxf({"1|a||380|0.1 0.2 0.3 0.4", "2|b||380|<!-- from the chart -->\n\t 0.1 <!-- x --> 0.2\r\n0.3 "
                                         "<![CDATA[0.4]]>  <!-- end -->  "}),
         "c.cxf"},
        nullptr, &info);
    EXPECT_EQ(info.wavelengths, (std::vector<double>{380, 390, 400, 410}));
    ASSERT_EQ(samples.size(), 2u);
    EXPECT_EQ(samples[1].values, samples[0].values);
    // A spectrum that is short is still named with what it covers.
    const ReadError error = ErrorOf([] { ReadText({Cxf({"1|a||380|0.1 0.2 0.3", "2|b||380|0.1 <!-- 0.2 -->"}), "c.cxf"}); });
    EXPECT_TRUE(Mentions(error.what(), {"object 2 has a spectrum at 380 nm", "the first one at 380 to 400 nm"}));
}

// Attributes and values are bounded like the strings of the other formats,
// elements in depth, and what the XML parser holds in memory; XML's
// forbidden characters are refused with the line, not cut short.
TEST_F(Cxf3Reader, AttributesValuesAndDepthAreBounded) {
    const std::size_t longest = Limits::kLongestString;
    std::string deep = Cxf({"1|a||380|0.1"});
    std::string nesting;
    // Well past the 256 levels allowed. The elements are never closed, so the depth has to be
    // refused on the way down, before the mismatched end tags are reached.
    for (int i = 0; i < 300; ++i) nesting += "<x>";
    deep.insert(deep.find("<cc:Resources>"), nesting);
    std::string huge = Cxf({"1|a||380|0.1"});
    // The offset 7 is the length of "<cc:CxF", which puts the new attribute right after the
    // element's name. At 10 MiB it is smaller than the 16 MiB in the message: the bound is on what
    // reading takes, not on the length of the text.
    huge.insert(huge.find("<cc:CxF ") + 7, " note=\"" + std::string(10u << 20, 'z') + "\"");
    std::string manyValues;
    // The <= makes it one value more than the limit.
    for (std::size_t i = 0; i <= Limits::kMostWavelengths; ++i) manyValues += "0.5 ";
    struct Case {
        const char* what;
        std::string text;
        std::size_t line;
        std::vector<std::string> mentions;
    };
    // Names and values go just over the limit: the long value is "0." and 4096 digits, 4098 bytes
    // in all. The spectrum with too many values shows that the bounds apply to every spectrum,
    // chosen or not.
    const std::vector<Case> cases = {
        {"a long name", Cxf({"1|" + std::string(longest + 1, 'n') + "||380|0.1"}), 5,
         {"the attribute 'Name' of 'cc:Object' is longer than 4096 bytes"}},
        {"a 10 MB attribute elsewhere", huge, 2, {"too large: reading it would take more than 16 MiB"}},
        {"a long value", Cxf({"1|a||380|0." + std::string(longest, '1')}), 7,
         {"sample '1'", "a value of the spectrum is longer than 4096 bytes"}},
        {"too many values under a specification not read", Cxf({"1|a||380|0.1", "2|b|other|380|" + manyValues}), 12,
         {"sample '2'", "more than 1024 values in the spectrum"}},
        {"deep elements", deep, 3, {"elements are nested more than 256 deep"}},
        {"a NUL character", Cxf({"1|cut&#0;short||380|0.1"}), 5,
         {"not a well-formed XML document", "&#0;"}},
        {"a control character", Cxf({"1|bell&#7;||380|0.1"}), 5, {"not a well-formed XML document"}},
        {"an element name of 40 MiB", "<?xml version=\"1.0\"?>\n<" + std::string(40u << 20, 'e') + "/>", 2,
         {"too large: reading it would take more than 16 MiB"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReadError error = ErrorOf([&] { ReadText({c.text, "bounded.cxf"}); });
        EXPECT_EQ(error.Line(), c.line) << error.what();
        EXPECT_TRUE(Mentions(error.what(), c.mentions));
        // The offending text can be 40 MiB long, so a message must not repeat it whole.
        EXPECT_LT(std::string(error.what()).size(), 300u);
    }
    // At the bounds themselves the document is read.
    const std::vector<Sample> samples =
        ReadText({Cxf({std::string(longest, 'i') + "|" + std::string(longest, 'n') + "||380|0." +
                       std::string(longest - 2, '5')}),
                  "bounded.cxf"});
    ASSERT_EQ(samples.size(), 1u);
    EXPECT_EQ(samples[0].name.size(), longest);
    // "0." and 4094 fives make exactly 4096 bytes, and the number they spell rounds to the double
    // nearest 5/9.
    EXPECT_DOUBLE_EQ(samples[0].values[0], 0.5555555555555556);
}

// 100,000 colour specifications: the choice lists the first twenty and says
// how many more there are, whichever message it is.
TEST_F(Cxf3Reader, ManyColourSpecificationsGiveAShortMessage) {
    // All the spectra go into the one object, after its cs_first. No specification elements are
    // written, so the Ids are known only from the spectra.
    std::string spectra;
    for (int i = 0; i < 100000; ++i) {
        spectra += "<cc:ReflectanceSpectrum ColorSpecification=\"cs" + std::to_string(i) + "\" StartWL=\"380\">0.1"
                   "</cc:ReflectanceSpectrum>";
    }
    std::string text = Cxf({"1|a|cs_first|380|0.2"});
    text.insert(text.find("</cc:ColorValues>"), spectra);
    Options unknown;
    unknown.colorSpecification = "M3";
    // Once without a choice and once with one that matches nothing, as each has its own message
    // with the list.
    for (const Options& options : {Options{}, unknown}) {
        const ReadError error = ErrorOf([&] { ReadText({text, "many.cxf", options}); });
        SCOPED_TRACE(error.what());
        EXPECT_LT(std::string(error.what()).size(), 600u);
        // The list holds cs_first and cs0 to cs18, which is 20 of the 100,001, leaving 99,981.
        EXPECT_TRUE(Mentions(error.what(), {"'cs_first', 'cs0', ", "'cs18' and 99981 more"}));
    }
    Options one;
    // The last spectrum of all: an Id the messages leave out of their list can still be chosen.
    one.colorSpecification = "cs99999";
    FileInfo info;
    ASSERT_EQ(ReadText({text, "many.cxf", one}, nullptr, &info).size(), 1u);
    EXPECT_EQ(info.colorSpecifications.size(), 100001u);
}

// The encodings XML documents declare: those the parser knows, Windows-1252
// as Windows software writes it, and any other refused by its name.
TEST_F(Cxf3Reader, DeclaredEncodingsAreReadOrNamed) {
    // Changes only the name in the XML declaration. The bytes of the text stay as given, so the
    // caller must pass the name already in that encoding.
    const auto declared = [](const std::string& encoding, const std::string& name) {
        std::string text = Cxf({"1|" + name + "||380|0.1"});
        text.replace(text.find("UTF-8"), 5, encoding);
        return text;
    };
    const std::string cafe = "caf\xC3\xA9 \xE2\x82\xAC";  // "café €" in UTF-8
    // The byte 80 is the euro sign in Windows-1252 but a control character in ISO-8859-1, so this
    // tells the two apart, which E9 alone would not.
    EXPECT_EQ(ReadText({declared("windows-1252", "caf\xE9 \x80"), "w.cxf"})[0].name, cafe);
    EXPECT_EQ(ReadText({declared("ISO-8859-1", "caf\xE9"), "l.cxf"})[0].name, "caf\xC3\xA9");
    EXPECT_EQ(ReadText({declared("US-ASCII", "cafe"), "a.cxf"})[0].name, "cafe");
    const ReadError error = ErrorOf([&] { ReadText({declared("x-mac-roman", "cafe"), "m.cxf"}); });
    EXPECT_EQ(error.Line(), 1u);
    EXPECT_TRUE(Mentions(error.what(), {"the document is in the encoding 'x-mac-roman'", "UTF-8, UTF-16"}));
}

TEST_F(Cxf3Reader, RefusesBrokenDocuments) {
    struct Fault {
        const char* what;
        std::string text;
        std::size_t line;
        std::vector<std::string> mentions;
    };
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
    // The blanks alone reach the limit, so the document around them takes it over. Blanks between
    // elements are legal XML, which leaves size as the only fault.
    text.insert(text.find("<cc:Resources>"), std::string(Limits::kLargestDocument, ' '));
    const ReadError error = ErrorOf([&] { ReadText({text, "big.cxf"}); });
    EXPECT_TRUE(Mentions(error.what(), {"big.cxf: the document is larger than 64 MiB"}));
}

}  // namespace
}  // namespace spektrel::readers
