// Tokens of a rez source and the error every stage of rez reports.
#pragma once

#include <stdexcept>
#include <string>

struct RezToken {
  enum Kind { kEnd, kWord, kNumber, kString, kChars, kPunct };
  Kind kind = kEnd;
  std::string text;  // words and numbers as written; strings and chars after escapes
  int line = 0;
  int column = 0;
};

// "file:line:column: message".
class RezError : public std::runtime_error {
 public:
  RezError(const std::string& file, int line, int column, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message) {}
};
