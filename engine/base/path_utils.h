// Pieces of file paths.
#pragma once

#include <string>

// Cuts at the last dot anywhere, so "dir.d/file" gives "dir".
std::string cutExtension(const std::string& path);
std::string dotToUnderscore(const std::string& path);
std::string baseName(const std::string& path);
std::string baseNameNoExt(const std::string& path);
