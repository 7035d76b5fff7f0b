// The images of one fusion: every entry carries its file name, its
// relative exposure, its exposure group and what kind of file it is.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/fusion/ghost_sample.h"
#include "engine/fusion/level_store.h"
#include "engine/imaging/frame_transform.h"

// What an entry's file is; the names are the ones printImageList shows.
enum ImageKind : int {
  KIND_NA = 0,
  KIND_INPUT = 1,
  KIND_FOCUS_BLENDED = 2,
  KIND_EXPOSURE_ADJUSTED = 3,
  KIND_CONVERTED_FROM_RAW = 4,
  KIND_PREVIEW_CACHE = 5,
};

// Whether a file still has to be shrunk by the preview scale when read.
enum ImageScale : int {
  SCALE_UNKNOWN = 0,
  SCALE_FULL = 1,
  SCALE_SCALED = 2,
};

struct ImageEntry {
  std::string name;      // path of the image file
  double exposure = 0;   // relative exposure on the 0..16383 scale; 0 until analysed
  int group = 0;         // exposure group 1..n; 0 = in no group
  int kind = KIND_NA;
  int scale = SCALE_UNKNOWN;
  int shot = -1;         // input the file was made from (0-based); -1: a fusion's own image
  // Reference-to-frame transform found by alignment; empty: used as read.
  std::optional<FrameTransform> alignment;
  // The analysed levels when they are kept in memory (shared by the
  // entry's copies in other lists); null when they are in files.
  std::shared_ptr<StoredPyramid> stored;
  // The reduced copy that ghost removal compares (null unless it is on).
  std::shared_ptr<const GhostSample> ghostSample;
};

// A list with a capacity fixed at creation; entries keep insertion order.
struct ImageList {
  int capacity = 0;
  std::vector<ImageEntry> entries;

  int count() const { return static_cast<int>(entries.size()); }
  ImageEntry& operator[](int i) { return entries[static_cast<size_t>(i)]; }
  const ImageEntry& operator[](int i) const { return entries[static_cast<size_t>(i)]; }
};

ImageList createImageList(int capacity);
void freeImageList(ImageList& list);
// Appends an entry with exposure 0 and group 0. A full list is a fatal error.
void addImage(ImageList& list, const std::string& name, int kind, int scale);
// Appends a copy of every field of source entry index.
void copyImage(ImageList& destination, const ImageList& source, int index);
// Number of entries whose group is g.
int countGroup(const ImageList& list, int g);
// One line per entry: name; exposure (detail > 0); group (detail > 1, when
// above 0); kind and scale names (detail > 2).
void printImageList(const ImageList& list, int detail);

const char* imageKindName(int kind);
const char* imageScaleName(int scale);
