/*
 * Separates an engine's output into human text and machine lines ("@word value"), one character at
 * a time, so a machine line split across several pieces is still recognised. The splitter's state
 * carries over between split calls: whether a line is just starting, whether a possible machine
 * line is open, and the text held for it. finish delivers or returns whatever is still held at the
 * end of the output, and reset clears the state for the next run.
 */
#include "frontend/engine_client/engine_output.h"

#include <cmath>
#include <cstdlib>

std::vector<std::string> withMachineLines(std::vector<std::string> argv) {
  // The flag goes right after argv[0], the program name, so the engine's own arguments keep their
  // order; an empty argv is returned unchanged.
  if (!argv.empty()) argv.insert(argv.begin() + 1, "--progress=machine");
  return argv;
}

namespace {

// The words of the engine's machine lines; a line that starts with '@'
// and another word is human text (a tool's message naming a file, say).
bool isMachineWord(const std::string& word) {
  for (const char* known : {"progress", "levels", "output", "folder", "cleared"})
    if (word == known) return true;
  return false;
}

}  // namespace

bool EngineOutputSplitter::takeHeldLine() {
  std::string line = held_;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // The word runs up to the first blank, or is the whole line when there is none, so "@levels"
  // alone gives the value "".
  const size_t blank = line.find(' ');
  const std::string word = line.substr(0, blank);
  // held_ is left intact on false so the caller can hand the line back as human text.
  if (!isMachineWord(word)) return false;
  const std::string value = blank == std::string::npos ? "" : line.substr(blank + 1);
  held_.clear();
  inMachineLine_ = false;
  if (onMachineLine) onMachineLine(word, value);
  return true;
}

std::string EngineOutputSplitter::split(const std::string& piece) {
  std::string human;
  for (char c : piece) {
    if (inMachineLine_) {
      if (c != '\n') {
        held_ += c;
        continue;
      }
      atLineStart_ = true;
      if (takeHeldLine()) continue;
      // The line is not a machine line: the '@' that was swallowed at the line start is put back,
      // and the line goes to the human text with its newline.
      human += '@' + held_ + '\n';
      held_.clear();
      inMachineLine_ = false;
      continue;
    }
    // '@' opens a possible machine line only at the start of a line; the '@' itself is not held.
    if (atLineStart_ && c == '@') {
      inMachineLine_ = true;
      continue;
    }
    human += c;
    atLineStart_ = c == '\n';
  }
  return human;
}

std::string EngineOutputSplitter::finish() {
  // A machine line with no final '\n' is still delivered; any other held line comes back as human
  // text, without a newline.
  if (!inMachineLine_ || takeHeldLine()) return "";
  std::string rest = '@' + held_;
  held_.clear();
  inMachineLine_ = false;
  atLineStart_ = false;
  return rest;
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
  // The negated comparison also rejects NaN. For example, "0.425" gives 42.5, which lround turns
  // into 43; "1.2", "0.5x" and "-0.1" give -1.
  if (*end != '\0' || !(fraction >= 0.0) || fraction > 1.0) return -1;
  return static_cast<int>(std::lround(fraction * 100));
}
