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
// The raw converter: program folder + "dcraw" when that file exists, else
// the full path of "dcraw" found on $PATH, else plain "dcraw".
std::string getDcrawLocation();
