// A small picture of a TIFF file for the image list, read band by band so
// a large frame never sits in memory as a whole.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ThumbnailPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // row by row, four bytes a pixel (R, G, B, A)
};

// The first page of path reduced to fit within maxWidth × maxHeight, its
// proportions kept (each pixel the mean of the frame pixels it covers), or
// nothing when the file is missing or unreadable. Safe on any thread;
// prints nothing.
std::optional<ThumbnailPixels> readTiffThumbnail(const std::string& path, int maxWidth, int maxHeight);
