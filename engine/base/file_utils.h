// Whole-file reads, existence checks and replacing renames.
#pragma once

#include <cstddef>
#include <string>

void readWholeFile(const std::string& path, void* buffer, size_t length);
bool fileExists(const std::string& path);
void renameOver(const std::string& from, const std::string& to);
// Writes length bytes to a new file (replacing one of that name); a
// failure is a fatal error.
void writeWholeFile(const std::string& path, const void* data, size_t length);
// Reads length bytes at offset of an open file; a short read is a fatal
// error naming path. Any thread may read this way at once.
void readFileAt(int fd, const std::string& path, void* buffer, size_t length, size_t offset);
