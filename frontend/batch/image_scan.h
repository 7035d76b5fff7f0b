// Collecting the image files of a folder batch job: files named on the
// command line are taken as they are, folders are read (not their
// sub-folders) for JPEG, TIFF and camera raw files, known by their
// extension in any case.
#pragma once

#include <string>
#include <vector>

enum class ImageKind { None, Jpeg, Tiff, Raw };

// The kind of image a file name stands for, by its extension.
ImageKind imageKindOfName(const std::string& name);

struct ImageScan {
  std::vector<std::string> files;          // absolute paths, each once, in the order found
  std::vector<std::string> earlierResults;  // left out: results of an earlier run (see below)
  std::vector<std::string> errors;         // one message per argument that could not be used
};

// Collects the files of the arguments (FILE or DIR each). Inside a folder,
// hidden files (a result in the making is one) and files of other kinds
// are passed over, and so is an earlier result: a TIFF file named like the
// automatic result of two image files found ("<first>_<last>.tif", or with
// "-<n>" before ".tif") that carries the engine's mark. A job run again
// over the same folders must not take its own results for new frames; a
// photograph that only happens to be named so stays an input.
ImageScan collectImageFiles(const std::vector<std::string>& arguments);
