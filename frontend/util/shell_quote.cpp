#include "frontend/util/shell_quote.h"

#include <cstdio>

namespace {

// '=' is quoted too: a first word such as A=1 would be an assignment.
bool isPlainCharacter(char ch) {
  if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9')) return true;
  switch (ch) {
    case '_': case '-': case '+': case '.': case '/': case ',': case ':': case '@': case '%':
      return true;
    default:
      return false;
  }
}

bool isControlCharacter(char ch) {
  const auto byte = static_cast<unsigned char>(ch);
  return byte < 0x20 || byte == 0x7f;
}

// $'...' with every control character as an escape: a newline inside a
// name must never end the line (a job list is read line by line).
std::string escapedWord(const std::string& argument) {
  std::string quoted = "$'";
  for (char ch : argument) {
    switch (ch) {
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      case '\r': quoted += "\\r"; break;
      case '\\': quoted += "\\\\"; break;
      case '\'': quoted += "\\047"; break;  // never a quote: a shell without $'' sees one word
      default:
        if (isControlCharacter(ch)) {
          char octal[8];
          std::snprintf(octal, sizeof octal, "\\%03o", static_cast<unsigned>(static_cast<unsigned char>(ch)));
          quoted += octal;
        } else {
          quoted += ch;
        }
    }
  }
  return quoted + "'";
}

}  // namespace

std::string shellQuote(const std::string& argument) {
  bool plain = !argument.empty();
  for (char ch : argument) plain = plain && isPlainCharacter(ch);
  if (plain) return argument;
  std::string quoted = "'";
  for (char ch : argument) {
    if (ch == '\'')
      quoted += "'\\''";
    else
      quoted += ch;
  }
  return quoted + "'";
}

std::string shellQuoteOnOneLine(const std::string& argument) {
  for (char ch : argument)
    if (isControlCharacter(ch)) return escapedWord(argument);
  return shellQuote(argument);
}

namespace {

template <typename Quote>
std::string joinedWords(const std::vector<std::string>& argv, Quote quote) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += ' ';
    line += quote(argument);
  }
  return line;
}

}  // namespace

std::string shellCommandLine(const std::vector<std::string>& argv) { return joinedWords(argv, shellQuote); }

std::string shellJobLine(const std::vector<std::string>& argv) { return joinedWords(argv, shellQuoteOnOneLine); }
