// Command lines for a POSIX shell: what a user may copy from the front end
// and paste into a terminal. Programs are never started through a shell;
// this is only for showing a command to a person.
#pragma once

#include <string>
#include <vector>

// The argument as one shell word that the shell takes literally: unchanged
// when it holds only characters without meaning to the shell, otherwise in
// single quotes, each ' written as '\'' ("" gives '').
std::string shellQuote(const std::string& argument);

// The arguments as shell words, separated by one blank.
std::string shellCommandLine(const std::vector<std::string>& argv);

// shellQuote, except that an argument holding a control character (a
// newline, a tab, an escape) becomes $'...' with every such character
// escaped (bash, ksh, zsh): the word never spans two lines. A POSIX shell
// without $'...' reads it as one literal word that names no file, and
// runs nothing of it.
std::string shellQuoteOnOneLine(const std::string& argument);

// The arguments as shellQuoteOnOneLine words on one line: a job for a
// program that reads one command per line (GNU parallel, xargs).
std::string shellJobLine(const std::vector<std::string>& argv);
