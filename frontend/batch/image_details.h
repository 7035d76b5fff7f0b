// What the main window's image list shows for one input file: its size
// and placement and its shooting data, read from the file's own metadata
// or, for camera raw files, asked of the engine.
#pragma once

#include <cstdint>
#include <string>

#include "frontend/batch/image_list.h"

// True when the name contains none of ".tif", ".jpg", ".jpeg" anywhere
// (any case): the file is then read through the raw converter.
bool isRawFileName(const std::string& name);

// Whether a reader recognised the file: it has a size.
bool isReadableImage(const ImageDetails& columns);

// The list columns of one file (zeros and empty texts for what cannot be
// read). A file named as TIFF or JPEG that the image probe cannot read is
// asked of the raw converter as well. Logs name + ": " + width + "x" + height + "+" + x + "+" + y.
ImageDetails readImageDetails(const std::string& name);

// A checked list row for the file.
ImageRow makeImageRow(const std::string& name, int32_t batchID, const ImageDetails& details);
