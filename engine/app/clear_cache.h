// "orvane --clear-cache image...": removes what the engine keeps in its
// private temporary folder for each image (preview cache files, and the
// intermediates a run that was killed left behind), so that a front end
// never has to know their names.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kClearCacheOption = "--clear-cache";

// Prints per image a human line and "@cleared <n> <image>" (after one
// "@folder <private folder/>"); returns the exit status, 0 once every
// image was dealt with. Only plain files directly in the folder are
// removed, links never followed; the images themselves are not touched.
// An unsafe private folder ends the run with a fatal error.
int clearCache(const std::vector<std::string>& images);
