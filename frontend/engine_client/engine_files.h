// The engine's private temporary folder and the files the engine keeps
// there for an input image (preview cache files, the intermediates a run
// that was killed could not remove). Only the engine knows their names:
// the front end asks it to remove them ("orvane --clear-cache"). Used by
// the batch controller (a removed row, program exit) and by the preview
// (before a fresh preview).
#pragma once

#include <string>
#include <vector>

class ImageFile;

// The engine's private temporary folder, with a trailing '/', where the
// preview pictures go too: $TMPDIR (else /tmp) + "orvane-<uid>/", created
// (mode 0700) when missing. Empty text when it cannot be used safely (a
// symbolic link, not a folder, or owned by another user), with a log line
// saying why.
std::string getTempDirectory();

// Has the engine (enginePath; empty: the engine beside the program) delete
// the files of one input image (key = its path), or with an empty key of
// every image in images. Each image without files gets the log line
// "clearCache error: 53: File not found" and the clean-up goes on with the
// next; an engine that refuses or cannot run gets
// "clearCache error: 76: Path not found". Returns the number of files
// deleted.
int clearCache(const std::string& key, const std::vector<ImageFile>& images,
               const std::string& enginePath = "");
