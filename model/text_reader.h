#pragma once
// Token-by-token reading of the program's text files.
//
// A blank is any character below code 33. A line ends with CR LF, LF or a lone CR. A
// character of code 26 where the reader looks for the next value or line end counts as the
// end of the file. Every token remembers the line it stands on, for messages.

#include <cstdint>
#include <istream>
#include <string>
#include <string_view>

#include "model/number_text.h"

namespace quarvel {

/// One run of non-blank characters, or the end of the file.
struct TextToken {
  std::string text;             ///< the characters of the token (empty at the end)
  int line = 0;                 ///< line of the token (of the end of the file when atEnd)
  int column = 0;               ///< column of its first character, from 1
  bool atEnd = false;           ///< no token before the end of the file
  bool skippedLineEnd = false;  ///< the blanks skipped before it held at least one line end
};

/// Reads a text file as tokens, name lines and record ends.
class TextReader {
 public:
  /// Reads from `in`; `sourceName` names the file in messages (may be empty).
  TextReader(std::istream& in, std::string sourceName);

  /// Skips blanks and line ends, then takes the next token (or reports the end of the file).
  TextToken nextToken();
  /// Discards the rest of the current line, its line end included (the end of a record).
  void skipRestOfLine();
  /// The rest of the current line verbatim, blanks kept, then moves past its line end;
  /// empty at the end of the file.
  std::string readLine();
  /// Line number (from 1) of the next character.
  int line() const { return line_; }
  /// Line of the token read last.
  int lastTokenLine() const { return lastTokenLine_; }

  /// A count: 0 at the end of the file, otherwise the token must be a 32-bit integer.
  /// `describe()` names the value for the message of a bad token.
  template <class Describe>
  std::int32_t readCount(Describe&& describe) {
    const TextToken token = nextToken();
    if (token.atEnd) return 0;
    if (const auto value = parseIntToken(token.text)) return *value;
    failOnToken(token, "a whole number", describe());
  }

  /// A real: at the end of the file 0 when the blanks before it held a line end, otherwise
  /// the file ends early; a token must be a valid real.
  template <class Describe>
  long double readReal(Describe&& describe) {
    const TextToken token = nextToken();
    if (token.atEnd) {
      if (token.skippedLineEnd) return 0;
      failAt(token.line, token.column, describe() + ": the file ends early", "a number", "");
    }
    if (const auto value = parseRealToken(token.text)) return *value;
    failOnToken(token, "a number", describe());
  }

  /// Throws ParseError `Invalid input: line <line>, <what> (file <source>)`.
  [[noreturn]] void fail(int line, std::string_view what) const;
  /// The same with the column and what was expected and seen, as data.
  [[noreturn]] void failAt(int line, int column, std::string_view what, std::string expected,
                           std::string seen) const;
  /// Fails on `token`: `<what>: "<token>"`, expecting `expected`.
  [[noreturn]] void failOnToken(const TextToken& token, std::string expected,
                                const std::string& what) const;

 private:
  int peekChar();
  int getChar();
  void endLine(int ch);

  std::istream& in_;
  std::string sourceName_;
  int line_ = 1;
  int column_ = 1;  // of the next character
  int lastTokenLine_ = 0;
  bool ended_ = false;
};

}  // namespace quarvel
