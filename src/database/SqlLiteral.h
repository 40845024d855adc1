#pragma once

#include <string>

namespace tessel {

// The text to place between the single quotes of an SQL literal: every
// single quote doubled, so that no name or path can end the literal early.
std::string EscapeSqlLiteral(const std::string& text);

}  // namespace tessel
