// Splits a rez source into tokens: words, numbers (including dotted
// versions such as 1.2.3), "strings", 'four' character literals and the
// punctuation { } ( ) , ; =. Comments run from # or // to the end of the
// line.
#pragma once

#include <string>
#include <vector>

#include "platform/resources/rez/RezToken.h"

class RezLexer {
 public:
  // Throws RezError for a malformed token.
  static std::vector<RezToken> Tokenize(const std::string& file, const std::string& text);
};
