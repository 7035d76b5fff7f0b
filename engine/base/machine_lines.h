// What the engine tells a program that runs it, one line per event, when
// that program asked with --progress=machine (--clear-cache always prints
// its lines). Each line is "@<word> <value>"; no human line starts with
// '@', so a reader tells them apart by the first character alone:
//   @progress <fraction>   0.000 to 1.000, never going back
//   @levels <n>            the pyramid levels of the run
//   @output <path>         the result, complete under its final name
//   @folder <path/>        the private temporary folder (--clear-cache)
//   @cleared <n> <path>    files removed for the input path (--clear-cache)
#pragma once

#include <string>

// The run's share done. Lower values than one printed before are dropped,
// so the lines a reader sees only ever rise.
void reportProgress(double fraction);
void reportLevels(int levels);
void reportOutput(const std::string& path);
