// CGATS lines into tokens: quotes, comments, and the refusal of include directives.
#include "cgats_tokens.h"

#include <string>

#include "spektrel_readers_text.hpp"

namespace spektrel::readers {

// Walks the line once from left to right and turns each word or quoted string into a token that
// views the caller's line, so tokens last only as long as that text. The vector is emptied first.
// A token is stored only after passing the length and count limits, and a fault leaves by
// exception with the earlier tokens still in the vector.
void TokenizeLine(const ReadContext& context, std::string_view line, std::size_t number, bool parse,
                  std::vector<Token>& tokens) {
    const auto fail = [&](const std::string& message) { context.Fail(number, "", message); };
    tokens.clear();
    std::size_t at = 0;
    while (at < line.size()) {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++at;
            continue;
        }
        if (c == '#') break;
        Token token;
        if (c == '"' || c == '\'') {
            // Only the same kind of quote closes the string, so "5' wide" keeps its apostrophe;
            // there is no escape.
            const std::size_t close = line.find(c, at + 1);
            if (close == std::string_view::npos) fail("unterminated quoted string");
            token.text = line.substr(at + 1, close - at - 1);
            token.quoted = true;
            at = close + 1;
        } else {
            const std::size_t begin = at;
            // Only a blank ends a word: A#1 stays one token, since '#' is tested at a token's
            // start.
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\f' && line[at] != '\v') {
                ++at;
            }
            token.text = line.substr(begin, at - begin);
            // An include directive would make the reader open a file the
            // input names; measurement files hold their data themselves.
            if (StartsWithIgnoreCase(token.text, ".INCLUDE") || StartsWithIgnoreCase(token.text, "$INCLUDE")) {
                fail("include directives are not accepted; the file must hold its data itself");
            }
        }
        if (token.text.size() > Limits::kLongestString) {
            fail("a string of more than " + std::to_string(Limits::kLongestString) + " bytes");
        }
        if (tokens.size() >= Limits::kMostFields + 2) {
            fail("more than " + std::to_string(Limits::kMostFields) + " fields on one line");
        }
        if (parse) {
            const std::string_view text = TrimView(token.text);
            // A comma leaves `parsed` false, which tells "not read yet" apart from "read, but no
            // number", where `parsed` is true and `value` empty.
            if (text.find(',') == std::string_view::npos) {
                token.parsed = true;
                token.value = ParseDecimal(text);
            }
        }
        tokens.push_back(token);
    }
}


}  // namespace spektrel::readers
