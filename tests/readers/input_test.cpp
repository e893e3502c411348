// Lines of a file however its bytes arrive: a CR or a CRLF split between
// two reads is one line ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "input.h"
#include "trickle_bytes.h"

namespace spektrel::readers {
namespace {

using testing::TrickleBytes;

std::vector<std::string> LinesOf(const std::string& bytes, std::size_t step) {
    Input input(std::make_unique<TrickleBytes>(bytes, step), "trickle");
    std::vector<std::string> lines;
    std::string_view line;
    while (input.NextLine(line)) {
        lines.emplace_back(line);
        EXPECT_EQ(input.LineNumber(), lines.size());
    }
    return lines;
}

TEST(Input, LineEndingsWhateverTheReadSizes) {
    const std::string text = "\xEF\xBB\xBF" "a\r\nbb\rccc\n\nlast";
    const std::vector<std::string> expected = {"a", "bb", "ccc", "", "last"};
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{1000}}) {
        SCOPED_TRACE(step);
        EXPECT_EQ(LinesOf(text, step), expected);
    }
    // A CR that ends the input ends its line; no empty line follows.
    EXPECT_EQ(LinesOf("x\r", 1), (std::vector<std::string>{"x"}));
    EXPECT_EQ(LinesOf("", 1), std::vector<std::string>{});
}

TEST(Input, PeekDoesNotConsumeAndSkipsTheByteOrderMark) {
    Input input(std::make_unique<TrickleBytes>("\xEF\xBB\xBF" "CGATS.17\nX", 2), "trickle");
    EXPECT_EQ(input.Peek(5), "CGATS");
    EXPECT_EQ(input.Peek(100), "CGATS.17\nX");
    std::string_view line;
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(line, "CGATS.17");
    EXPECT_EQ(input.NextBytes(), "X");
    EXPECT_TRUE(input.NextBytes().empty());
}

// The bytes after a look at the first ones, handed out block by block: each
// byte once, in order, whatever size the source's reads have.
TEST(Input, NextBytesGivesEveryByteOnceAfterAPeek) {
    std::string text = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < 30000; ++i) text += "<a n=\"" + std::to_string(i) + "\"/>";
    for (const std::size_t trickle : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
        SCOPED_TRACE(trickle);
        Input input(std::make_unique<TrickleBytes>("\xEF\xBB\xBF" + text, trickle), "trickle");
        EXPECT_EQ(input.Peek(4), "<?xm");
        std::string read;
        for (std::string_view bytes; !(bytes = input.NextBytes()).empty();) read += bytes;
        EXPECT_EQ(read, text);
    }
}

}  // namespace
}  // namespace spektrel::readers
