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

namespace {

// One scratch file per fuzzing process, rewritten for every input.
const std::string& scratchPath() {
  static std::string path = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") +
                          "/exif_reader_fuzz_XXXXXX";
    int fd = mkstemp(pattern.data());
    if (fd < 0) std::abort();
    close(fd);
    std::atexit([] { unlink(scratchPath().c_str()); });
    return pattern;
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& path = scratchPath();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);

  cExifRead reader;
  reader.filename = path;
  reader.parseExifData();
  for (const auto& item : reader.IFDEntries()) {
    cIFDEntry e = item.second;
    e.decodeValues(64);
    e.evaluateRationalValues = true;
    e.formattedString();
  }

  cExifFormatter formatter;
  formatter.ReadFile(path);
  formatter.getAperture();
  formatter.getShutterSpeed();
  formatter.getFocalLength();
  formatter.getDate();
  formatter.getWidth();
  formatter.getHeight();
  int32_t x = 0, y = 0, w = 0, h = 0;
  formatter.getOffsets(x, y);

  JPEGUtils::getJPEGDimensions(path, w, h);
  TIFFFunctions::isTIFF(path);
  bmpUtils::getBMPDimensions(path, w, h);
  getImageDimensionsEx(path, w, h, x, y);
  return 0;
}
