// Strips written without libtiff's row-by-row path.
//
// Compressed one-row strips are encoded on several cores. Each strip of a
// compressed TIFF is an independent stream, so rows can be encoded in any
// order and appended raw in row order: the file is byte for byte the one
// that row-by-row writing through libtiff produces.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <functional>

// Leaves row y in the file's layout (rowBytes bytes) at the start of
// buffer, which holds bufferBytes: room for an in-place conversion from a
// wider layout.
using RowMaker = std::function<void(int y, void* buffer)>;

// Writes rows 0..height-1 of handle (RowsPerStrip 1, every tag already
// set) as compressed strips made by makeRow. Returns -1 on success, else
// the first row that could not be encoded or written.
int writeCompressedRows(TIFF* handle, int height, size_t rowBytes, size_t bufferBytes,
                        const RowMaker& makeRow);

// Writes rows 0..height-1 of an uncompressed handle (RowsPerStrip
// rowsPerStrip, every tag already set): the rows are made straight into a
// strip buffer, which is written as it stands. Returns -1 on success, else
// the first row of the strip that could not be written.
int writeRawStrips(TIFF* handle, int height, uint32_t rowsPerStrip, size_t rowBytes,
                   size_t bufferBytes, const RowMaker& makeRow);
