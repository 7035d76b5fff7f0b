// What the main window's image list shows for one input file: its size
// and placement and its shooting data, read from the file's own metadata
// or, for camera raw files, asked of the engine.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/util/list_row_model.h"

struct ImageColumns {
  int32_t width = 0;
  int32_t height = 0;
  int32_t xOffset = 0;
  int32_t yOffset = 0;
  std::string aperture;
  std::string shutter;
  std::string focalLength;
  std::string date;
};

// True when the name contains none of ".tif", ".jpg", ".jpeg" anywhere
// (any case): the file is then read through the raw converter.
bool isRawFileName(const std::string& name);

// Whether a reader recognised the file: it has a size.
bool isReadableImage(const ImageColumns& columns);

// The list columns of one file (zeros and empty texts for what cannot be
// read). A file named as TIFF or JPEG that the image probe cannot read is
// asked of the raw converter as well. Logs name + ": " + width + "x" + height + "+" + x + "+" + y.
ImageColumns readImageColumns(const std::string& name);

// A checked list row for the file: key and text = name, sub-items Batch,
// Width, Height, X Offset, Y Offset, Aperture, Shutter, Focal Length, Date.
ListRow makeImageRow(const std::string& name, int32_t batchID, const ImageColumns& columns);
