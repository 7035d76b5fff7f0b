/*
 * Separates the engine's machine lines from human-readable output. withMachineLines adds the
 * machine option after argv[0]. EngineOutputSplitter::split takes output in pieces of any size and
 * keeps state between calls, so a line starting with '@' may span pieces. Each such line goes as
 * word and value to onMachineLine, and progressPercent turns a value into a percent.
 */
#include "frontend/process/engine_output.h"

#include <cmath>
#include <cstdlib>

std::vector<std::string> withMachineLines(std::vector<std::string> argv) {
  // Inserted right after the program name; an empty argv stays empty.
  if (!argv.empty()) argv.insert(argv.begin() + 1, "--progress=machine");
  return argv;
}

std::string EngineOutputSplitter::split(const std::string& piece) {
  std::string human;
  for (char c : piece) {
    if (inMachineLine_) {
      if (c != '\n') {
        held_ += c;
        continue;
      }
      inMachineLine_ = false;
      atLineStart_ = true;
      // A "\r\n" ending loses its '\r'; "@x 0.25" gives word "x" and value "0.25", and a line
      // without a blank gives an empty value.
      if (!held_.empty() && held_.back() == '\r') held_.pop_back();
      const size_t blank = held_.find(' ');
      const std::string word = held_.substr(0, blank);
      const std::string value = blank == std::string::npos ? "" : held_.substr(blank + 1);
      held_.clear();
      if (onMachineLine) onMachineLine(word, value);
      continue;
    }
    // Only an '@' at a line start opens a machine line; all other characters, newlines included,
    // go to the returned text.
    if (atLineStart_ && c == '@') {
      inMachineLine_ = true;
      continue;
    }
    human += c;
    atLineStart_ = c == '\n';
  }
  return human;
}

void EngineOutputSplitter::finish() {
  // Delivers a machine line still open at the end; the empty text that split returns here is
  // dropped.
  if (inMachineLine_) split("\n");
}

void EngineOutputSplitter::reset() {
  atLineStart_ = true;
  inMachineLine_ = false;
  held_.clear();
}

int progressPercent(const std::string& value) {
  if (value.empty()) return -1;
  char* end = nullptr;
  const double fraction = std::strtod(value.c_str(), &end);
  // !(fraction >= 0.0) also rejects NaN, and trailing text is rejected; "0.456" gives 46, "1.5"
  // gives -1.
  if (*end != '\0' || !(fraction >= 0.0) || fraction > 1.0) return -1;
  return static_cast<int>(std::lround(fraction * 100));
}
