// Whole-file reads, existence checks and replacing renames.
#pragma once

#include <cstddef>
#include <string>

void readWholeFile(const std::string& path, void* buffer, size_t length);
bool fileExists(const std::string& path);
void renameOver(const std::string& from, const std::string& to);
