// Numbers without the C locale, names checked as UTF-8, and XML escapes.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// Tables for three helpers on text. ParseDecimal and ParseCount give a number or nothing, with no
// partial results, while ReplaceInvalidText edits its string in place and returns whether it
// changed anything.
TEST(Text, DecimalNumbersOnly) {
    // Too small and too large are treated differently: 1e-400 becomes 0, but 1e999 and 400 nines
    // are refused instead of turning into infinity. Blanks may surround a number but not split it,
    // and a decimal comma is not accepted here.
    const std::vector<std::pair<std::string, std::optional<double>>> cases = {
        {"50", 50.0},   {" -1.25 ", -1.25}, {"+.5", 0.5},     {"5.", 5.0},       {"1e-3", 1e-3},
        {"2E+2", 200.0}, {"1e-400", 0.0},   {"0.0000e-9999", 0.0}, {"1e999", std::nullopt},
        {"nan", std::nullopt}, {"inf", std::nullopt}, {"-Infinity", std::nullopt}, {"0x1p3", std::nullopt},
        {"", std::nullopt}, {".", std::nullopt}, {"1e", std::nullopt}, {"1.2.3", std::nullopt},
        {"12abc", std::nullopt}, {"1,5", std::nullopt}, {"--1", std::nullopt}, {"1 2", std::nullopt},
        {std::string(400, '9'), std::nullopt}, {"0." + std::string(400, '0') + "1", 0.0},
    };
    for (const auto& [text, value] : cases) {
        SCOPED_TRACE(text.substr(0, 20));
        EXPECT_EQ(ParseDecimal(text), value);
    }
}

TEST(Text, CountsAreDigitsWithinABound) {
    EXPECT_EQ(ParseCount("36", 1024), std::optional<unsigned long long>(36));
    EXPECT_EQ(ParseCount("\"36\"", 1024), std::nullopt);
    EXPECT_EQ(ParseCount("1025", 1024), std::nullopt);
    EXPECT_EQ(ParseCount("1e69", ~0ULL), std::nullopt);
    EXPECT_EQ(ParseCount("-1", ~0ULL), std::nullopt);
    // Even with the largest bound this exceeds 64 bits, so overflow has to be noticed while the
    // digits are added up, not by comparing a wrapped result.
    EXPECT_EQ(ParseCount("99999999999999999999999", ~0ULL), std::nullopt);
}

TEST(Text, WellFormedTextIsKeptAndTheRestReplaced) {
    const std::string r = "\xEF\xBF\xBD";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "plain"},
        {"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA8"},
        {"\xC2\x85", r},                       // C1 control
        {"a\x7F", "a" + r},                    // DEL
        {"\xE2\x82", r + r},                   // cut short
        {"\xF4\x90\x80\x80", r + r + r + r},   // above U+10FFFF
        {"\xE0\x80\xAF", r + r + r},           // overlong
        {"\x80", r},                           // a lone continuation byte
    };
    for (const auto& [text, expected] : cases) {
        std::string checked = text;
        // The return value must agree with the change, so well-formed text has to report false.
        EXPECT_EQ(ReplaceInvalidText(checked), text != expected);
        EXPECT_EQ(checked, expected);
    }
}

// The five markup characters become entities; everything else, UTF-8 of any
// length included, stays byte for byte (making the text valid is the caller's).
TEST(Text, XmlEscapesTheMarkupCharactersOnly) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain 12.5%", "plain 12.5%"},
        {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
        {"&amp;", "&amp;amp;"},
        {"\xC3\xA9<\xF0\x9F\x8E\xA8>", "\xC3\xA9&lt;\xF0\x9F\x8E\xA8&gt;"},
        {std::string("nul\0&", 5), std::string("nul\0&amp;", 9)},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(XmlEscaped(text), expected) << Quoted(text);
}

// What XML 1.0 does not allow becomes U+FFFD, so that a name or a
// description can never make a document that parsers refuse.
TEST(Text, XmlTextReplacesWhatXmlDoesNotAllow) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"red <matt>", "red &lt;matt&gt;"},
        {"red\xEF\xBF\xBE", "red\xEF\xBF\xBD"},
        {"\xEF\xBF\xBF&", "\xEF\xBF\xBD&amp;"},
        {"\xEF\xBF\xBD ok", "\xEF\xBF\xBD ok"},
        {std::string("a\0b\x1B", 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD"},
        {"cut \xC3", "cut \xEF\xBF\xBD"},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(XmlText(text), expected) << Quoted(text);
}

}  // namespace
}  // namespace spektrel::readers
