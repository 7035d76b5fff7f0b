// Starting an outside program with an argument vector (never a shell) and
// waiting for it.
#pragma once

#include <string>
#include <vector>

// Exit status of a program that could not be started (as a shell reports
// "command not found").
constexpr int CHILD_NOT_STARTED = 127;

struct ChildResult {
  bool started = false;                // false: the program could not be run at all
  int exitStatus = CHILD_NOT_STARTED;  // exit code, or 128 + signal number
};

// Runs argv[0] (searched on PATH when it has no '/') with standard input
// from /dev/null; its standard output is collected into output.
ChildResult runCapturingOutput(const std::vector<std::string>& argv, std::string& output);

// Runs argv[0] with its standard output written to outputPath (created or
// truncated, mode 0644); standard error stays the caller's.
ChildResult runToFile(const std::vector<std::string>& argv, const std::string& outputPath);
