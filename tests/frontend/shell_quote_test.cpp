// Shell words for commands shown to a user: what a POSIX shell makes of
// them is exactly the arguments, and nothing in them runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/util/shell_quote.h"
#include "tests/support/test_support.h"

namespace {

// In these cases only the listed words made of letters, digits, slash, dash, plus and dot stay
// bare; the rest, including the empty argument, are wrapped in single quotes. Each embedded single
// quote is closed, escaped and reopened, so it's becomes 'it'\''s' and a lone quote becomes
// ''\'''.
TEST(ShellQuote, Words) {
  struct { std::string argument; std::string word; } cases[] = {
      {"/usr/bin/orvane", "/usr/bin/orvane"},
      {"-o", "-o"},
      {"+1.5", "+1.5"},
      {"320x200", "320x200"},
      {"", "''"},
      {" -H 2 -q 3", "' -H 2 -q 3'"},
      {"it's", "'it'\\''s'"},
      {"'", "''\\'''"},
      {"$(touch X)", "'$(touch X)'"},
      {"a\"b", "'a\"b'"},
      {"`id`", "'`id`'"},
      {"~/x", "'~/x'"},
      {"A=1", "'A=1'"},
      {"*.jpg", "'*.jpg'"},
      {"line\nbreak", "'line\nbreak'"},
      {"caf\xC3\xA9", "'caf\xC3\xA9'"},
  };
  // Streaming the argument after the check names the failing case in the report.
  for (const auto& c : cases) EXPECT_EQ(shellQuote(c.argument), c.word) << c.argument;
  // shellCommandLine quotes each argument and joins the words with single spaces. An empty list
  // gives an empty string.
  EXPECT_EQ(shellCommandLine({"/bin/prog", "-o", "a b.tif", "x"}), "/bin/prog -o 'a b.tif' x");
  EXPECT_EQ(shellCommandLine({}), "");
}

// The words the shell, started in folder, makes of a command line.
std::vector<std::string> wordsOf(const std::string& shell, const std::string& line, const std::string& folder) {
  // The script has the shell parse the line with set --, then prints each positional parameter
  // followed by a NUL. No argument can contain a NUL, so splitting on it recovers empty words and
  // embedded newlines exactly. Running in folder puts any file that a substituted command creates
  // where the caller can look for it.
  testsupport::RunResult r =
      testsupport::runProgram({shell, "-c", "set -- " + line + "\nprintf '%s\\0' \"$@\""}, folder);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> words;
  size_t start = 0;
  // Each NUL ends one word; printf puts one after every word, so no text follows the last NUL.
  for (size_t end; (end = r.output.find('\0', start)) != std::string::npos; start = end + 1)
    words.push_back(r.output.substr(start, end - start));
  return words;
}

TEST(ShellQuote, TheShellGivesBackTheArguments) {
  testsupport::TempDir dir;
  // The arguments cover command substitution, backticks, a variable, a backslash, tab, newline, a
  // glob, an assignment, a bang and a lone dash, which set -- keeps as a word.
  const std::vector<std::string> args = {"plain", "", "two words", "it's", "$(touch X)", "`touch Y`",
                                         "$HOME", "a\\b", "tab\there", "new\nline", "*", "A=1", "!x", "-"};
  EXPECT_EQ(wordsOf("/bin/sh", shellCommandLine(args), dir.path()), args);
  // Either substitution, if run, would have left X or Y in the empty temporary folder.
  EXPECT_TRUE(testsupport::listDir(dir.path()).empty());  // nothing ran
}

TEST(ShellJobLine, ControlCharactersStayOnOneLineAndComeBackFromBash) {
  testsupport::TempDir dir;
  const std::vector<std::string> args = {"plain", "B\ntouch INJECTED\n.jpg", "tab\there", "cr\rx", "esc\x1b[31m",
                                         "bell\x07 it's \\ $(touch Y)", "tab\t' $(touch Z) '", "del\x7f", "caf\xC3\xA9 x", ""};
  const std::string line = shellJobLine(args);
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
  EXPECT_EQ(line.find('\r'), std::string::npos) << line;
  // The cast to unsigned char keeps bytes at 0x80 and above, as in the non-ASCII argument, from
  // reading as negative and failing the below-0x20 test.
  for (char ch : line) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 || ch == 0x7f) << line;
  // Control characters switch to the $'...' form: a newline is written as \n, and byte 1 and the
  // quote are written in octal next to an escaped backslash. Text without control characters keeps
  // plain single quotes.
  EXPECT_EQ(shellQuoteOnOneLine("a\nb"), "$'a\\nb'");
  EXPECT_EQ(shellQuoteOnOneLine("a\x01'\\"), "$'a\\001\\047\\\\'");
  EXPECT_EQ(shellQuoteOnOneLine("two words"), "'two words'");
  // bash reads $'...', so the words must come back byte for byte.
  EXPECT_EQ(wordsOf("/bin/bash", line, dir.path()), args);
  EXPECT_TRUE(testsupport::listDir(dir.path()).empty());  // nothing ran
  // A shell without $'...' reads one literal word per argument and runs nothing.
  EXPECT_EQ(wordsOf("/bin/sh", line, dir.path()).size(), args.size());
  // The folder is checked again because this second run under another shell could also have
  // created files.
  EXPECT_TRUE(testsupport::listDir(dir.path()).empty());
}

}  // namespace
