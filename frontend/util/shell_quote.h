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
