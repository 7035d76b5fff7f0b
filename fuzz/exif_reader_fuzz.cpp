// libFuzzer target: the EXIF/TIFF metadata reader, the metadata formatter
// and the image size probes on arbitrary file contents.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "frontend/metadata/exif_formatter.h"
#include "frontend/metadata/exif_read.h"
#include "frontend/metadata/image_probes.h"
#include "fuzz/scratch_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The readers below take a file path, so each input is reached through the scratch file whose
  // path is returned here.
  const std::string& path = fuzzscratch::writeInput("exif_reader_fuzz", data, size);

  ExifReader reader;
  reader.filename = path;
  reader.parseExifData();
  for (const auto& item : reader.IFDEntries()) {
    ExifEntry e = item.second;
    // Every entry found is decoded and formatted with rationals evaluated, which drives the value
    // formatting over whatever tags the input holds.
    e.decodeValues(64);
    e.evaluateRationalValues = true;
    e.formattedString();
  }

  ExifFormatter formatter;
  formatter.readFile(path);
  formatter.getAperture();
  formatter.getShutterSpeed();
  formatter.getFocalLength();
  formatter.getDate();
  formatter.getWidth();
  formatter.getHeight();
  // The output variables are shared by all the probes, and their results are discarded: only
  // crashes and hangs matter.
  int32_t x = 0, y = 0, w = 0, h = 0;
  formatter.getOffsets(x, y);

  jpegDimensions(path, w, h);
  looksLikeTiff(path);
  bmpDimensions(path, w, h);
  imageDimensions(path, w, h, x, y);
  return 0;
}
