// The engine's private temporary folder and the files it keeps there for
// an input image: preview cache files, and the intermediates a run that
// was killed could not remove. Used by the batch controller (a removed
// row, program exit) and by the preview (before a fresh preview).
#pragma once

#include <string>
#include <vector>

class ImageFile;

// The engine's private temporary folder, with a trailing '/': $TMPDIR
// (else /tmp) + "orvane-<uid>/", created (mode 0700) when missing. Empty
// text when it cannot be used safely (a symbolic link, not a folder, or
// owned by another user), with a log line saying why.
std::string getTempDirectory();

// The number the engine puts into its file names to tell inputs of the same
// name apart: the length of the path plus the sum of its bytes (signed).
int engineNameChecksum(const std::string& imagePath);

// The digest the engine puts into the names of an image's preview cache
// files: 16 hex digits of FNV-1a (64 bits) over the whole path.
std::string enginePathDigest(const std::string& imagePath);

// Whether entryName (a name inside the private folder) is one of the files
// the engine makes for the input imagePath, given as the engine got it:
//   cache:        <name with its last '.' as '_'>_<checksum>_<scale>_<exposure>_cache.tif
//   intermediate: <name without extension><number>_<tag>_<checksum>[_<position>].tif
// (name = the file name after the last '/'; number: at least two digits,
// perhaps negative; tag: letters; position: the input's place in its run).
// Names of other images never match, also when one image's name starts
// with another's.
bool isEngineFileOf(const std::string& entryName, const std::string& imagePath);

// Deletes the engine files of one input image (key = its path), or with an
// empty key of every image in images. Only plain files directly inside the
// private folder are touched. Each image without files gets the log line
// "clearCache error: 53: File not found" and the clean-up goes on with the
// next. Returns the number of files deleted.
int clearCache(const std::string& key, const std::vector<ImageFile>& images);
