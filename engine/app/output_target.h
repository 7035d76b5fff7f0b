// Checks of the result's name made before any work: the run must be able
// to put its result there without harming what the name already holds.
#pragma once

#include <string>

// The folder a result named path goes to ("." for a bare name).
std::string outputFolder(const std::string& path);

// Ends the run with a fatal error when the folder is missing, is no
// folder or cannot be written to.
void checkOutputFolder(const std::string& folder, const std::string& path);

// checkOutputFolder for the folder of the file path names (through a
// symbolic link: its target), and a fatal error when that file exists but
// is no regular file (a folder, a device, a named pipe), is read-only, or
// belongs to another user in a sticky folder (where it cannot be
// replaced).
void checkOutputTarget(const std::string& path);
