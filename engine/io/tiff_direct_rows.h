// Rows of an uncompressed strip TIFF in the machine's byte order (the
// engine's own level files and weight maps) read straight from the file
// into the caller's buffer. Several threads may read one file at once,
// which libtiff's row-by-row reading does not allow.
#pragma once

#include <tiffio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class TiffDirectRows {
 public:
  // Looks at the open handle's layout; available() tells whether its rows
  // can be read directly. The handle must stay open while rows are read.
  explicit TiffDirectRows(TIFF* handle);

  bool available() const { return available_; }

  // Reads rows first..first+count-1 into buffer (count x the row size),
  // ending the run with "Error reading scanline <row>" when the file is
  // shorter than its strips say.
  void read(uint32_t first, uint32_t count, void* buffer) const;

 private:
  bool available_ = false;
  int fd_ = -1;
  size_t rowBytes_ = 0;
  uint32_t rows_ = 0;
  uint32_t rowsPerStrip_ = 1;
  std::vector<uint64_t> stripOffsets_;
};
