// The engine's output as a front end reads it: the human text (for the
// console) and, when the engine was asked for them with --progress=machine,
// machine lines "@<word> <value>" for progress, level count and results.
// A machine line starts a line with '@' and one of the engine's words;
// the engine starts no human line with '@'.
#pragma once

#include <functional>
#include <string>
#include <vector>

// argv of an engine run with the machine lines asked for; the command
// text shown and logged stays the one without them.
std::vector<std::string> withMachineLines(std::vector<std::string> argv);

// Splits output arriving in pieces of any size: a machine line may come in
// several pieces and is held until its line ends.
class EngineOutputSplitter {
 public:
  // Each complete machine line, without '@' and line end: "progress", "0.420".
  std::function<void(const std::string& word, const std::string& value)> onMachineLine;

  // The human part of piece, in order.
  std::string split(const std::string& piece);
  // The output has ended: a machine line without its line end counts too;
  // returns the human text still held (a line that began with '@').
  std::string finish();
  // Starts over for the output of another run.
  void reset();

 private:
  // Hands a complete held line to onMachineLine when it is a machine line.
  bool takeHeldLine();

  bool atLineStart_ = true;
  bool inMachineLine_ = false;
  std::string held_;
};

// The progress value of "@progress <fraction>" in whole percent (0..100),
// or -1 when value is no fraction.
int progressPercent(const std::string& value);
