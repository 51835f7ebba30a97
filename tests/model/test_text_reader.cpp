#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/errors.h"
#include "model/text_reader.h"

namespace quarvel {
namespace {

std::string what() {
  return "value";
}

TEST(TextReader, TokensLinesAndLineEnds) {
  // LF, CR LF and a lone CR each end one line; tabs are blanks.
  std::istringstream in("a b\n\tc\r\nd\re\t f\n\n  g");
  TextReader reader(in, "x");
  const struct {
    const char* text;
    int line;
  } expected[] = {{"a", 1}, {"b", 1}, {"c", 2}, {"d", 3}, {"e", 4}, {"f", 4}, {"g", 6}};
  for (const auto& e : expected) {
    const TextToken token = reader.nextToken();
    EXPECT_EQ(token.text, e.text);
    EXPECT_EQ(token.line, e.line) << e.text;
  }
  const TextToken end = reader.nextToken();
  EXPECT_TRUE(end.atEnd);
  EXPECT_EQ(end.line, 6);
}

TEST(TextReader, RecordEndsDiscardTheRestOfTheLine) {
  std::istringstream in("1 2 junk words\r\n3\r4 5\n6");
  TextReader reader(in, "x");
  EXPECT_EQ(reader.readCount(what), 1);
  reader.skipRestOfLine();
  EXPECT_EQ(reader.readCount(what), 3);
  reader.skipRestOfLine();
  EXPECT_EQ(reader.readCount(what), 4);
  reader.skipRestOfLine();
  EXPECT_EQ(reader.readCount(what), 6);
  reader.skipRestOfLine();
  reader.skipRestOfLine();  // at the end: nothing happens
  EXPECT_EQ(reader.readCount(what), 0);
}

TEST(TextReader, NameLinesKeepTheirBlanks) {
  std::istringstream in("3\n  MT 03\t \r\n\nlast");
  TextReader reader(in, "x");
  EXPECT_EQ(reader.readCount(what), 3);
  reader.skipRestOfLine();
  EXPECT_EQ(reader.readLine(), "  MT 03\t ");
  EXPECT_EQ(reader.readLine(), "");
  EXPECT_EQ(reader.readLine(), "last");
  EXPECT_EQ(reader.readLine(), "");  // end of the file
  EXPECT_EQ(reader.line(), 4);
}

TEST(TextReader, CtrlZEndsTheFile) {
  std::istringstream tokens(
      "7 8\x1a"
      "9\n10");
  TextReader reader(tokens, "x");
  EXPECT_EQ(reader.readCount(what), 7);
  EXPECT_EQ(reader.readCount(what), 8);
  EXPECT_TRUE(reader.nextToken().atEnd);
  EXPECT_EQ(reader.readCount(what), 0);

  std::istringstream name(
      "ab\x1a"
      "cd\nef");
  TextReader nameReader(name, "x");
  EXPECT_EQ(nameReader.readLine(), "ab");
  EXPECT_EQ(nameReader.readLine(), "");
}

TEST(TextReader, EndOfFileForCountsAndReals) {
  // A count at the end is 0; a real only when a line end came before the end.
  {
    std::istringstream in("5");
    TextReader reader(in, "x");
    EXPECT_EQ(reader.readCount(what), 5);
    EXPECT_EQ(reader.readCount(what), 0);
    EXPECT_EQ(reader.readCount(what), 0);
  }
  {
    std::istringstream in("5\n\n");
    TextReader reader(in, "x");
    EXPECT_EQ(reader.readReal(what), 5);
    reader.skipRestOfLine();
    EXPECT_EQ(reader.readReal(what), 0);  // the blank line at the end
    EXPECT_THROW(reader.readReal(what), FileError);
  }
  {
    std::istringstream in("5\n");
    TextReader reader(in, "x");
    EXPECT_EQ(reader.readReal(what), 5);
    reader.skipRestOfLine();
    try {
      reader.readReal([] { return std::string("elevation"); });
      ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
      EXPECT_STREQ(error.what(), "Invalid input: line 2, elevation: the file ends early (file x)");
    }
  }
}

TEST(TextReader, BadTokensNameLineAndValue) {
  std::istringstream in("1\n\n  2 x3 2.5");
  TextReader reader(in, "m.msh");
  EXPECT_EQ(reader.readCount(what), 1);
  EXPECT_EQ(reader.readCount(what), 2);
  // The message, and where reading stopped and what it met, as data.
  try {
    reader.readReal([] { return std::string("period 3"); });
    ADD_FAILURE() << "no error";
  } catch (const ParseError& error) {
    EXPECT_STREQ(error.what(), "Invalid input: line 3, period 3: \"x3\" (file m.msh)");
    EXPECT_EQ(error.file(), "m.msh");
    EXPECT_EQ(error.line(), 3);
    EXPECT_EQ(error.column(), 5);
    EXPECT_EQ(error.expected(), "a number");
    EXPECT_EQ(error.seen(), "x3");
  }
  try {
    reader.readCount([] { return std::string("site count"); });
    ADD_FAILURE() << "no error";
  } catch (const ParseError& error) {
    EXPECT_STREQ(error.what(), "Invalid input: line 3, site count: \"2.5\" (file m.msh)");
    EXPECT_EQ(error.column(), 8);
    EXPECT_EQ(error.expected(), "a whole number");
    EXPECT_EQ(error.seen(), "2.5");
  }
  // At the end of the file nothing is seen.
  std::istringstream ended("1 2");
  TextReader short_(ended, "");
  short_.readReal(what);
  short_.readReal(what);
  try {
    short_.readReal(what);
    ADD_FAILURE() << "no error";
  } catch (const ParseError& error) {
    EXPECT_EQ(error.line(), 1);
    EXPECT_EQ(error.column(), 4);
    EXPECT_EQ(error.seen(), "");
  }
}

// Hostile texts: each is refused at the line and column of what is wrong, and a message
// quotes no more than the first 40 characters of a token.
TEST(TextReader, HostileTextsAreRefusedWhereTheyStand) {
  const std::string huge(5000, '7');
  const struct {
    const char* name;
    std::string text;
    int line;
    int column;
    const char* message;
  } cases[] = {
      {"NUL inside a number",
       std::string("1 21.5\0"
                   "443\n",
                   12),
       1, 7,
       "Invalid input: line 1, column 7: control character NUL (code 0): only blanks, tabs and "
       "line ends may stand between the values (file f)"},
      {"NUL only (a device of zeros)", std::string(64, '\0'), 1, 1, "control character NUL"},
      {"vertical tab", "1\n\v2", 2, 1, "control character VT (code 11)"},
      {"form feed before a line end", "1\n2\f\n", 2, 2, "control character FF (code 12)"},
      {"escape", "1 \x1b[0m", 1, 3, "control character ESC (code 27)"},
      {"DEL inside a token", "1 2\x7f", 1, 4, "control character DEL (code 127)"},
      {"a token of 5000 digits", "1 " + huge, 1, 3,
       "value: \"7777777777777777777777777777777777777777...\" (5000 characters): a value of "
       "more than 1000 characters (file f)"},
      {"a word of 100 characters", "1 " + std::string(100, 'x'), 1, 3,
       "value: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx...\" (100 characters) (file f)"},
      {"beyond the range of numbers", "1 1e5000", 1, 3,
       "value: \"1e5000\" is beyond the range of numbers"},
      {"a subnormal number", "1 1e-4940", 1, 3,
       "value: \"1e-4940\" is beyond the range of numbers"},
      {"a byte-order mark not at the start",
       "1 \xEF\xBB\xBF"
       "2",
       1, 3,
       "value: \"\xEF\xBB\xBF"
       "2\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    TextReader reader(in, "f");
    try {
      for (int i = 0; i < 3; ++i) reader.readReal(what);
      ADD_FAILURE() << "no error";
    } catch (const ParseError& error) {
      EXPECT_EQ(error.line(), c.line);
      EXPECT_EQ(error.column(), c.column);
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
      EXPECT_LE(error.seen().size(), 40u);
      EXPECT_LT(std::string(error.what()).size(), 300u);
    }
  }
}

TEST(TextReader, AByteOrderMarkAtTheStartIsSkipped) {
  const struct {
    const char* name;
    std::string text;
    const char* firstLine;
  } cases[] = {
      {"mark, then a count",
       "\xEF\xBB\xBF"
       "13 x\nname",
       "13 x"},
      {"no mark", "13 x\nname", "13 x"},
      {"two bytes of a mark are text",
       "\xEF\xBB"
       "13\nname",
       "\xEF\xBB"
       "13"},
      {"one byte of a mark is text",
       "\xEF"
       "13\nname",
       "\xEF"
       "13"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.text);
    TextReader reader(in, "f");
    EXPECT_EQ(reader.readLine(), c.firstLine);
    EXPECT_EQ(reader.readLine(), "name");
  }
  std::istringstream marked(
      "\xEF\xBB\xBF"
      "13 20\n");
  TextReader reader(marked, "f");
  EXPECT_EQ(reader.readCount(what), 13);
  EXPECT_EQ(reader.lastToken().column, 1);
  EXPECT_EQ(reader.readCount(what), 20);
}

}  // namespace
}  // namespace quarvel
