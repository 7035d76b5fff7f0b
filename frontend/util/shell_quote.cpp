#include "frontend/util/shell_quote.h"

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

std::string shellCommandLine(const std::vector<std::string>& argv) {
  std::string line;
  for (const std::string& argument : argv) {
    if (!line.empty()) line += ' ';
    line += shellQuote(argument);
  }
  return line;
}
