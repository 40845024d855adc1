/*
 * Splits SQL text into a flat token list whose texts, joined in order, give back the input
 * exactly. Tokenize walks the text once, choosing each token's kind from its first one or two
 * characters. QuotedEnd finds where string literals and quoted names end and raises OdbcError when
 * one never closes.
 */
#include "SqlTokenizer.h"

#include "OdbcError.h"

#include <cctype>
#include <strings.h>

namespace verdanta_emulator {
namespace {

bool IsWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool IsWordPart(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c >= 0x80; }

// End of a quoted run starting at `i` with `close` as its closing quote;
// a doubled closing quote stands for one.
size_t QuotedEnd(const std::string& sql, size_t i, char close) {
    // The search starts after the opening quote. In 'it''s' the doubled quote is skipped and the
    // run ends after the last quote. Brackets have no doubling, so the first ] closes them.
    for (size_t j = i + 1; j < sql.size(); ++j) {
        if (sql[j] != close) continue;
        if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            ++j;
            continue;
        }
        return j + 1;
    }
    throw OdbcError("42000", "Syntax error: unterminated quoted text in statement");
}

}  // namespace

bool Token::Is(const char* word) const { return kind == TokenKind::Word && strcasecmp(text.c_str(), word) == 0; }

std::vector<Token> Tokenize(const std::string& sql) {
    std::vector<Token> tokens;
    size_t i = 0;
    const size_t n = sql.size();
    while (i < n) {
        const auto c = static_cast<unsigned char>(sql[i]);
        size_t end = i + 1;
        TokenKind kind = TokenKind::Symbol;
        if (std::isspace(c)) {
            while (end < n && std::isspace(static_cast<unsigned char>(sql[end]))) ++end;
            kind = TokenKind::Space;
        } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            while (end < n && sql[end] != '\n') ++end;
            kind = TokenKind::Space;
        } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            // An unterminated block comment runs to the end of the text without error, unlike an
            // unterminated quote.
            const size_t close = sql.find("*/", i + 2);
            end = close == std::string::npos ? n : close + 2;
            kind = TokenKind::Space;
        } else if (c == '\'') {
            end = QuotedEnd(sql, i, '\'');
            kind = TokenKind::String;
        } else if (c == '"' || c == '`' || c == '[') {
            end = QuotedEnd(sql, i, c == '[' ? ']' : static_cast<char>(c));
            kind = TokenKind::QuotedName;
        } else if (IsWordStart(c)) {
            while (end < n && IsWordPart(static_cast<unsigned char>(sql[end]))) ++end;
            kind = TokenKind::Word;
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit(static_cast<unsigned char>(sql[i + 1])))) {
            while (end < n && (std::isalnum(static_cast<unsigned char>(sql[end])) || sql[end] == '.')) ++end;
            // A number keeps taking letters, digits and dots, so 1e5 and 0x1F each stay one token,
            // and .5 starts a number.
            kind = TokenKind::Number;
        } else if (i + 1 < n) {
            // Only the listed two-character operators join; every other character becomes a
            // one-character Symbol.
            const std::string pair = sql.substr(i, 2);
            if (pair == "<=" || pair == ">=" || pair == "<>" || pair == "!=" || pair == "||" || pair == "==") end = i + 2;
        }
        tokens.push_back({kind, sql.substr(i, end - i)});
        i = end;
    }
    return tokens;
}

}  // namespace verdanta_emulator
