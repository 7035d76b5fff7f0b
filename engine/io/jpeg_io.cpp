// JPEG files through libjpeg (6b interface) with an error manager of our
// own: a libjpeg error, or a warning that means image data was lost,
// ends the run with "Fatal Error: " and libjpeg's message (thrown once
// control is back out of the library) instead of letting the library
// abort, and a JPEG file being written is removed so
// that no half-written result is left under the output name.
#include "engine/io/jpeg_io.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

// jpeglib.h needs FILE and size_t declared first; jerror.h needs the
// configuration that jpeglib.h brings in.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/base/fatal_error.h"
#include "engine/base/tracked_alloc.h"
#include "engine/io/image_format.h"
#include "engine/io/result_mark.h"
#include "engine/io/tiff_io.h"

namespace {

struct JpegErrorManager {
  jpeg_error_mgr standard;
  void (*standardEmit)(j_common_ptr, int) = nullptr;
  const std::string* path = nullptr;
  FILE* output = nullptr;  // set while a JPEG file is being written
  // Where a libjpeg error returns to (see jpegCallsSucceed), and its text.
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX] = {};
  int code = 0;  // libjpeg's message code of that error
};

// libjpeg's errors must not return into the library, and no C++ exception
// may pass through its C frames: the message is kept, a JPEG file being
// written is removed, and control jumps back to jpegCallsSucceed, whose
// caller throws once it is back in C++ code.
[[noreturn]] void leaveLibjpeg(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, manager->message);
  manager->code = cinfo->err->msg_code;
  if (manager->output != nullptr) {
    std::fclose(manager->output);
    manager->output = nullptr;
    unlink(manager->path->c_str());
  }
  std::longjmp(manager->jump, 1);
}

// Runs calls, a stretch of libjpeg calls, and tells whether it got through
// without a libjpeg error. calls must hold no object with a destructor
// (a jump back from an error skips it).
template <typename Calls>
bool jpegCallsSucceed(JpegErrorManager& manager, Calls&& calls) {
  if (setjmp(manager.jump) != 0) return false;
  calls();
  return true;
}

// The end of the run after a libjpeg error: its message and the file; a
// failed allocation ends it with the memory line, as everywhere else.
[[noreturn]] void failWithLibjpegMessage(const JpegErrorManager& manager) {
  if (manager.code == JERR_OUT_OF_MEMORY) fatalError("Insufficient memory available to continue");
  fatalError(std::string(manager.message) + " (" + *manager.path + ")");
}

// Warnings after which the decoded picture is no longer the photograph
// (missing or undecodable scan data) end the run like errors; harmless
// ones (extra bytes between markers, unknown JFIF revision) are shown by
// the standard handler and decoding goes on.
bool losesImageData(int code) {
  return code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER || code == JWRN_HUFF_BAD_CODE ||
         code == JWRN_ARITH_BAD_CODE || code == JWRN_MUST_RESYNC;
}

void onMessage(j_common_ptr cinfo, int level) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  if (level < 0 && losesImageData(cinfo->err->msg_code)) leaveLibjpeg(cinfo);
  manager->standardEmit(cinfo, level);
}

jpeg_error_mgr* installErrorManager(JpegErrorManager& manager, const std::string& path) {
  jpeg_std_error(&manager.standard);
  manager.standard.error_exit = leaveLibjpeg;
  manager.standardEmit = manager.standard.emit_message;
  manager.standard.emit_message = onMessage;
  manager.path = &path;
  return &manager.standard;
}

// A decompressor with its header read, on an open file.
struct JpegReader {
  jpeg_decompress_struct cinfo{};
  JpegErrorManager errors;
  FILE* file;

  JpegReader(const std::string& path, FILE* f) : file(f) {
    cinfo.err = installErrorManager(errors, path);
    if (!jpegCallsSucceed(errors, [this] {
          jpeg_create_decompress(&cinfo);
          jpeg_stdio_src(&cinfo, file);
          jpeg_read_header(&cinfo, TRUE);
        })) {
      jpeg_destroy_decompress(&cinfo);
      std::fclose(file);
      failWithLibjpegMessage(errors);
    }
  }
  ~JpegReader() {
    jpeg_destroy_decompress(&cinfo);
    std::fclose(file);
  }
  JpegReader(const JpegReader&) = delete;
  JpegReader& operator=(const JpegReader&) = delete;
};

// Samples of 16 bits brought to 8 bits (v / 257, rounded), in place.
void scaleTo8Bits(void* pixels, size_t sampleCount) {
  const auto* in = static_cast<const uint16_t*>(pixels);
  auto* out = static_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < sampleCount; ++i) out[i] = static_cast<uint8_t>((in[i] + 128u) / 257u);
}

// Grey (with or without alpha) widened to RGB in place; the buffer holds
// three bytes per pixel. Runs from the last pixel so no source byte is
// overwritten before it is read.
void greyToRgb(uint8_t* pixels, size_t pixelCount, int samples) {
  for (size_t i = pixelCount; i-- > 0;) {
    uint8_t grey = pixels[i * static_cast<size_t>(samples)];
    pixels[i * 3] = pixels[i * 3 + 1] = pixels[i * 3 + 2] = grey;
  }
}

// Colour separations for print (CMYK, YCCK) are not photographs the engine
// can blend: refused by name before any work.
void refuseSeparations(const jpeg_decompress_struct& cinfo, const std::string& path) {
  if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK)
    fatalError("Cannot read " + path + ": a CMYK JPEG file; save it as RGB first");
}

}  // namespace

int probeJpeg(const std::string& path, int& width, int& height, int& components, int& bits) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reportError("Cannot open JPEG file: %s", path.c_str());
    return -1;
  }
  JpegReader reader(path, file);
  refuseSeparations(reader.cinfo, path);
  width = static_cast<int>(reader.cinfo.image_width);
  height = static_cast<int>(reader.cinfo.image_height);
  components = reader.cinfo.num_components;
  bits = 8;
  return 0;
}

int readJpeg(const std::string& path, void* buffer) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reportError("Cannot open %s", path.c_str());
    return -1;
  }
  JpegReader reader(path, file);
  jpeg_decompress_struct& cinfo = reader.cinfo;
  refuseSeparations(cinfo, path);
  if (!jpegCallsSucceed(reader.errors, [&] { jpeg_start_decompress(&cinfo); }))
    failWithLibjpegMessage(reader.errors);
  // Grey photographs arrive as grey samples (layout 1), as from a TIFF file.
  if (cinfo.output_components != 3 && cinfo.output_components != 1) {
    reportError("JPEG Image must have 3 channels");
    return -1;
  }
  const size_t stride =
      static_cast<size_t>(cinfo.output_width) * static_cast<size_t>(cinfo.output_components);
  auto* pixels = static_cast<JSAMPLE*>(buffer);
  std::vector<JSAMPROW> rows(static_cast<size_t>(std::max(cinfo.rec_outbuf_height, 1)));
  const bool read = jpegCallsSucceed(reader.errors, [&] {
    while (cinfo.output_scanline < cinfo.output_height) {
      JDIMENSION first = cinfo.output_scanline;
      JDIMENSION batch =
          std::min<JDIMENSION>(static_cast<JDIMENSION>(rows.size()), cinfo.output_height - first);
      for (JDIMENSION r = 0; r < batch; ++r) rows[r] = pixels + (first + r) * stride;
      jpeg_read_scanlines(&cinfo, rows.data(), batch);
    }
    jpeg_finish_decompress(&cinfo);
  });
  if (!read) failWithLibjpegMessage(reader.errors);
  return 0;
}

int writeJpeg(const std::string& path, const uint8_t* rgbPixels, int width, int height, int quality,
              int progressive) {
  jpeg_compress_struct cinfo{};
  JpegErrorManager errors;
  cinfo.err = installErrorManager(errors, path);
  if (!jpegCallsSucceed(errors, [&] { jpeg_create_compress(&cinfo); })) {
    jpeg_destroy_compress(&cinfo);
    failWithLibjpegMessage(errors);
  }
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    jpeg_destroy_compress(&cinfo);
    reportError("Cannot open %s", path.c_str());
    return -1;
  }
  errors.output = file;
  const bool written = jpegCallsSucceed(errors, [&] {
    jpeg_stdio_dest(&cinfo, file);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    if (progressive != 0) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    const std::string mark = resultMarkText();
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(mark.data()),
                      static_cast<unsigned>(mark.size()));
    // Rows go to the compressor straight from the caller's image, which
    // libjpeg only reads.
    const size_t stride = static_cast<size_t>(width) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
      JSAMPROW row = const_cast<JSAMPROW>(rgbPixels + cinfo.next_scanline * stride);
      jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
  });
  jpeg_destroy_compress(&cinfo);
  // A failed write has closed and removed the file.
  if (!written) failWithLibjpegMessage(errors);
  errors.output = nullptr;
  if (std::fclose(file) != 0) {
    unlink(path.c_str());
    fatalError("Cannot write JPEG file " + path);
  }
  return 0;
}

void dropAlpha(void* pixels, size_t byteCount, int bitsPerSample) {
  if (bitsPerSample == 16) {
    auto* samples = static_cast<uint16_t*>(pixels);
    size_t count = byteCount / 8;
    for (size_t i = 0; i < count; ++i) std::memmove(samples + i * 3, samples + i * 4, 6);
  } else {
    auto* samples = static_cast<uint8_t*>(pixels);
    size_t count = byteCount / 4;
    for (size_t i = 0; i < count; ++i) std::memmove(samples + i * 3, samples + i * 4, 3);
  }
}

void convertTiffToJpeg(const std::string& tiffPath, const std::string& jpegPath,
                       const JpegSettings& settings) {
  if (!isTiffFile(tiffPath)) fatalError("Error converting TIFF to JPEG...input not TIFF format\n");
  // The TIFF is read as TIFF whatever its name says.
  Region region;
  int layout = 0;
  int bits = 0;
  getTiffInfo(tiffPath, region, layout, bits);
  const int samples = bits > 0 ? layout * 8 / bits : 0;
  if ((bits != 8 && bits != 16) || samples < 1 || samples > 4 || region.width <= 0 ||
      region.height <= 0)
    fatalError("Error converting TIFF to JPEG...unsupported TIFF layout\n");
  const size_t pixelCount = static_cast<size_t>(region.width) * static_cast<size_t>(region.height);
  auto* pixels = static_cast<uint8_t*>(trackedAlloc(pixelCount * std::max(layout, 3)));
  readTiffImage(tiffPath, pixels, nullptr, nullptr);
  if (bits == 16) scaleTo8Bits(pixels, pixelCount * samples);
  if (samples == 4) {
    dropAlpha(pixels, pixelCount * 4, 8);
  } else if (samples < 3) {
    greyToRgb(pixels, pixelCount, samples);
  }
  int result = writeJpeg(jpegPath, pixels, region.width, region.height, settings.quality, 0);
  trackedFree(pixels);
  if (result != 0) fatalError("Cannot create JPEG file " + jpegPath + "\n");
}
