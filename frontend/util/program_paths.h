// Where the front end finds its own folder, the engine and the raw converter.
#pragma once

#include <string>

// Folder of the running program (from /proc/self/exe), without trailing '/',
// unless an override is set.
std::string getProgramFolder();
// Makes getProgramFolder return folder (tests); empty text removes the override.
void setProgramFolderOverride(const std::string& folder);

// Full path of the first executable file called name in the folders of
// $PATH; empty text when there is none. A name containing '/' is returned
// as it is when it names an executable file.
std::string findInPath(const std::string& name);

// The engine: program folder + "orvane".
std::string getOrvaneLocation();
// The outside raw converter chosen for the engine: program folder +
// "dcraw" when that file exists (a converter put there on purpose), else
// empty text, which stands for the engine's built-in raw decoder. A dcraw
// that merely lies on $PATH is not chosen: the built-in decoder reads far
// more cameras.
std::string getDcrawLocation();
