// The option scan of the engine: turns the command-line arguments into the
// process-wide parameter record and the list of input names.
#pragma once

#include <string>

// What the scan found besides the parameters themselves.
enum class ScanOutcome {
  Run,              // parameters and input names are filled in
  ShowUsage,        // -h was given: the arguments after it were not read
  ShowVersion,      // -V was given: the arguments after it were not read
  MissingArgument,  // an option that takes an argument stood last
  UnknownOption,    // an argument began with '-' but named no option
};

struct ScanResult {
  ScanOutcome outcome = ScanOutcome::Run;
  std::string option;  // the argument concerned, for MissingArgument and UnknownOption
};

// Resets gParams to its defaults and fills it from argv[1..argc-1]
// (argv[0] becomes gParams.programName). Prints nothing and never exits,
// so it can be called any number of times.
ScanResult scanArguments(int argc, const char* const* argv);

// scanArguments, then acts on the outcome: -h prints the usage text and
// -V the version text, both ending the process with status 0; an option
// without its argument or an unknown option ends it with a message and
// status 1 before any file is read or written.
void parseCommandLine(int argc, const char* const* argv);

// The integer reader used for option values: the leading integer part of
// the text (sign allowed), 0 when there is none, clamped to the int range.
int parseInteger(const char* text);
