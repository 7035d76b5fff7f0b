// Names of the run's temporary files (in the run's work folder) and of
// the preview cache files (in the engine's private temporary folder).
#pragma once

#include <string>
#include <vector>

// The engine's private temporary folder, with a trailing '/'.
std::string getTempDir();

int nameChecksum(const std::string& path);
// 16 hex digits that stand for the whole path (FNV-1a, 64 bits).
std::string pathDigest(const std::string& path);
// The input names of the run, in order: makeTempName gives each its own
// files even when two share base name and checksum.
void setRunInputs(const std::vector<std::string>& names);
// In the run's work folder (run_folder.h).
std::string makeTempName(const std::string& path, const std::string& tag, int number);
std::string makeCacheName(const std::string& path, float scale, float exposure);

// Whether entryName (a name inside the private folder) is one of the files
// made for the input path, given as the engine got it: a preview cache
// file (makeCacheName) or an intermediate kept or left by a run
// (makeTempName: number at least two digits, perhaps negative; tag
// letters; position optional). Names of other images never match, also
// when one image's name starts with another's.
bool isTempFileOf(const std::string& entryName, const std::string& path);
