/*
 * Builds, fills, counts and prints image lists. Both ways of appending check the count against the
 * capacity set at creation and stop with a fatal error rather than growing past it. The printers
 * map kind and scale codes to names, and any code out of range falls back to the first name.
 */
#include "engine/fusion/image_list.h"

#include <cstdio>

#include "engine/base/console.h"
#include "engine/base/fatal_error.h"

ImageList createImageList(int capacity) {
  ImageList list;
  list.capacity = capacity;
  // A negative capacity reserves nothing, and since count 0 is then already at or above capacity,
  // every later append is fatal.
  list.entries.reserve(static_cast<size_t>(capacity > 0 ? capacity : 0));
  return list;
}

void freeImageList(ImageList& list) {
  list.entries.clear();
  list.entries.shrink_to_fit();
  // With capacity 0, a freed list refuses any further append.
  list.capacity = 0;
}

void addImage(ImageList& list, const std::string& name, int kind, int scale) {
  if (list.count() >= list.capacity) fatalError("Error: Dest file index error\n");
  ImageEntry entry;
  entry.name = name;
  entry.kind = kind;
  entry.scale = scale;
  list.entries.push_back(entry);
}

void copyImage(ImageList& destination, const ImageList& source, int index) {
  if (index < 0 || index >= source.count()) fatalError("Error: Source file index error\n");
  if (destination.count() >= destination.capacity) fatalError("Error: Dest file index error\n");
  destination.entries.push_back(source[index]);
}

int countGroup(const ImageList& list, int g) {
  int n = 0;
  for (const ImageEntry& entry : list.entries)
    if (entry.group == g) ++n;
  return n;
}

const char* imageKindName(int kind) {
  static const char* const names[] = {"NA", "Input", "Focus blended", "Exposure adjusted",
                                      "Converted from Raw", "Preview Cache"};
  // A code outside 0..KIND_PREVIEW_CACHE, such as 6 or -1, prints as "NA".
  return kind >= 0 && kind <= KIND_PREVIEW_CACHE ? names[kind] : names[0];
}

const char* imageScaleName(int scale) {
  static const char* const names[] = {"Unknown", "Full", "Scaled"};
  return scale >= 0 && scale <= SCALE_SCALED ? names[scale] : names[0];
}

void printImageList(const ImageList& list, int detail) {
  for (const ImageEntry& entry : list.entries) {
    consolePrintf("  %s", entry.name.c_str());
    // Dividing by 64 puts the 0..16383 scale at about 0..256, so an exposure of 8192 prints as
    // 128.00.
    if (detail > 0) consolePrintf(", exposure=%.2f", entry.exposure / 64);
    if (detail > 1 && entry.group > 0) consolePrintf(", group %d", entry.group);
    if (detail > 2)
      consolePrintf(", type: %s, scale: %s", imageKindName(entry.kind), imageScaleName(entry.scale));
    consolePrintf("\n");
  }
}
