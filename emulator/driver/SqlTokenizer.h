// Splits statement text into tokens that keep their exact source text, so a
// rewrite can change some tokens and copy every other byte unchanged.
#pragma once

#include <string>
#include <vector>

namespace verdanta_emulator {

enum class TokenKind { Word, Number, String, QuotedName, Symbol, Space };

struct Token {
    TokenKind kind;
    std::string text;

    bool Is(const char* word) const;        // a Word equal to `word`, ignoring case
    bool IsSymbol(char symbol) const { return kind == TokenKind::Symbol && text.size() == 1 && text[0] == symbol; }
};

// Comments become Space tokens. Unterminated strings or names raise
// OdbcError 42000.
std::vector<Token> Tokenize(const std::string& sql);

}  // namespace verdanta_emulator
