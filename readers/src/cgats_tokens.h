// The tokens of a CGATS line, shared by the spectral reader and the CIELAB reader.
#ifndef SPEKTREL_READERS_CGATS_TOKENS_H
#define SPEKTREL_READERS_CGATS_TOKENS_H

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "source.h"

namespace spektrel::readers {

struct Token {
    std::string_view text;
    bool quoted = false;
    // Read ahead while the line was split on a piece's thread: the value of
    // a text without a decimal comma, as ParseDecimal reads it.
    bool parsed = false;
    std::optional<double> value;
};

// Whether an unquoted token is the given keyword.
inline bool Is(const Token& token, std::string_view keyword) { return !token.quoted && token.text == keyword; }

// Splits a line into tokens: blanks separate, quotes enclose, '#' outside
// quotes starts a comment. The line alone decides, so lines can be split on
// any thread; a fault is a ReadError at `number`. With `parse`, the number
// of each token without a decimal comma is read at once.
void TokenizeLine(const ReadContext& context, std::string_view line, std::size_t number, bool parse,
                  std::vector<Token>& tokens);

}  // namespace spektrel::readers

#endif
