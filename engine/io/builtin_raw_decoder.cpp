// LibRaw stays inside this file: it is a large parser of hostile input, so
// every call is checked, sizes are bounded before anything is allocated,
// and any failure becomes the engine's fatal line naming the file.
#include "engine/base/console.h"
#include "engine/io/builtin_raw_decoder.h"

#include <libraw/libraw.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <mutex>
#include <new>
#include <set>

#include "engine/base/fatal_error.h"
#include "engine/base/tracked_alloc.h"
#include "engine/io/raw_decode_options.h"

namespace {

// LibRaw's own ceiling on the memory of the undecoded sensor data.
constexpr unsigned kMaxRawMemoryMb = 2048;
// Larger than any camera's sensor (about 150 megapixels today), small
// enough that a forged size is refused before any buffer is made.
constexpr long long kMaxPixels = 400LL * 1000 * 1000;

// LibRaw reports damaged data through this callback; the call that met it
// then fails (or goes on with what could be read), so nothing is printed.
void ignoreDataError(void*, const char*, const int) {}

// Probing, reading shot info and decoding all start here, so every processor has silenced data
// errors and the same raw memory ceiling.
std::unique_ptr<LibRaw> newProcessor() {
  auto processor = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
  processor->set_dataerror_handler(ignoreDataError, nullptr);
  processor->imgdata.params.max_raw_memory_mb = kMaxRawMemoryMb;
  // dcraw scales by the format's white level as it is; LibRaw would lower
  // it to the brightest value found in the picture.
  processor->imgdata.params.adjust_maximum_thr = 0.0f;
  return processor;
}

// Only the options that were given overwrite LibRaw's defaults. Flags only switch a setting on,
// except noFujiRotate, which switches Fuji rotation off; a false flag leaves the default. Only the
// red and blue aberration factors (indices 0 and 2) can be set.
void copyParams(const RawDecodeParams& from, libraw_output_params_t& to) {
  if (from.greybox) for (int i = 0; i < 4; ++i) to.greybox[i] = (*from.greybox)[i];
  if (from.userMul) for (int i = 0; i < 4; ++i) to.user_mul[i] = (*from.userMul)[i];
  if (from.aberRed) to.aber[0] = *from.aberRed;
  if (from.aberBlue) to.aber[2] = *from.aberBlue;
  if (from.gammaPower) to.gamm[0] = *from.gammaPower;
  if (from.gammaSlope) to.gamm[1] = *from.gammaSlope;
  if (from.bright) to.bright = *from.bright;
  if (from.noiseThreshold) to.threshold = *from.noiseThreshold;
  if (from.highlight) to.highlight = *from.highlight;
  if (from.quality) to.user_qual = *from.quality;
  if (from.outputBps) to.output_bps = *from.outputBps;
  if (from.outputColor) to.output_color = *from.outputColor;
  if (from.userFlip) to.user_flip = *from.userFlip;
  if (from.userBlack) to.user_black = *from.userBlack;
  if (from.userSaturation) to.user_sat = *from.userSaturation;
  if (from.medianPasses) to.med_passes = *from.medianPasses;
  if (from.cameraMatrix) to.use_camera_matrix = *from.cameraMatrix;
  if (from.shotSelect) to.shot_select = *from.shotSelect;
  if (from.halfSize) to.half_size = 1;
  if (from.fourColorRgb) to.four_color_rgb = 1;
  if (from.autoWhiteBalance) to.use_auto_wb = 1;
  if (from.cameraWhiteBalance) to.use_camera_wb = 1;
  if (from.noAutoBright) to.no_auto_bright = 1;
  if (from.noFujiRotate) to.use_fuji_rotate = 0;
}

// Each warning once per run, though every frame and exposure is decoded.
void warnOnce(const std::string& line) {
  // The mutex and set are shared by all threads for the whole run. insert reports a new entry only
  // the first time a line is seen, so repeats from later frames print nothing.
  static std::mutex mutex;
  static std::set<std::string> printed;
  std::lock_guard<std::mutex> lock(mutex);
  if (printed.insert(line).second) consolePrintf("%s\n", line.c_str());
}

std::string failureReason(int code) { return LibRaw::strerror(code); }

[[noreturn]] void failDecode(const std::string& path, const std::string& reason) {
  // The reason is followed by a newline inside the fatal message.
  fatalError("Cannot decode RAW file " + path + ": " + reason + "\n");
}

// Refuses sizes no camera makes before the sensor data is allocated.
bool sizesPlausible(const libraw_image_sizes_t& s, std::string& reason) {
  // Both products are taken in long long so 65535 x 65535 cannot overflow. For example, a raw size
  // of 30000 x 20000 gives 600,000,000 pixels, above the 400,000,000 limit, and is refused. The
  // message names the raw size even when the image size was the one too large.
  const long long raw = static_cast<long long>(s.raw_width) * s.raw_height;
  const long long image = static_cast<long long>(s.width) * s.height;
  if (s.width == 0 || s.height == 0 || raw == 0) {
    reason = "the file gives no image size";
    return false;
  }
  if (raw > kMaxPixels || image > kMaxPixels) {
    reason = "the image size " + std::to_string(s.raw_width) + " x " + std::to_string(s.raw_height) +
             " is beyond any camera's";
    return false;
  }
  return true;
}

// Opens path with the settings already in processor; false and reason on
// failure.
bool openChecked(LibRaw& processor, const std::string& path, std::string& reason) {
  // open_file reads only the header and metadata, so the sizes can be checked here before unpack
  // allocates the sensor data. The processor's settings must already be in place when it is
  // called.
  const int code = processor.open_file(path.c_str());
  if (code != LIBRAW_SUCCESS) {
    reason = failureReason(code);
    return false;
  }
  return sizesPlausible(processor.imgdata.sizes, reason);
}

// A depth other than 16 bits counts as 8-bit. Colour counts other than 1 or 3 give 0, which
// decodePixels refuses.
int layoutOf(int colors, int bps) {
  if (colors == 3) return bps == 16 ? LAYOUT_RGB16 : LAYOUT_RGB8;
  if (colors == 1) return bps == 16 ? LAYOUT_GREY16 : LAYOUT_GREY8;
  return 0;
}

DecodedRaw decodePixels(const std::string& path, const RawDecodeParams& params) {
  std::unique_ptr<LibRaw> processor = newProcessor();
  // The options are copied before the file is opened because open_file already reads settings from
  // the processor.
  copyParams(params, processor->imgdata.params);
  std::string reason;
  if (!openChecked(*processor, path, reason)) failDecode(path, reason);
  int code = processor->unpack();
  // dcraw_process runs only after a successful unpack, so a single check reports whichever step
  // failed.
  if (code == LIBRAW_SUCCESS) code = processor->dcraw_process();
  if (code != LIBRAW_SUCCESS) failDecode(path, failureReason(code));
  DecodedRaw image;
  int colors = 0;
  int bps = 0;
  // The size after processing can differ from the one checked at open, for example with half size,
  // so it is bounded again before the buffer is allocated.
  processor->get_mem_image_format(&image.width, &image.height, &colors, &bps);
  image.pixelBytes = layoutOf(colors, bps);
  image.bits = bps;
  if (image.pixelBytes == 0 || image.width <= 0 || image.height <= 0 ||
      static_cast<long long>(image.width) * image.height > kMaxPixels)
    failDecode(path, "the decoded image has an unusable layout");
  // The width and height are both positive and their product is at most kMaxPixels, so the size_t
  // products stay far from overflow.
  const size_t stride = static_cast<size_t>(image.width) * static_cast<size_t>(image.pixelBytes);
  image.pixels = trackedAlloc(stride * static_cast<size_t>(image.height));
  // Rows are written stride bytes apart; the final 0 keeps the channels in RGB order.
  code = processor->copy_mem_image(image.pixels, static_cast<int>(stride), 0);
  if (code != LIBRAW_SUCCESS) {
    // No other owner holds the buffer yet, so it is freed before the fatal exit.
    trackedFree(image.pixels);
    failDecode(path, failureReason(code));
  }
  return image;
}

}  // namespace

std::string builtinRawDecoderName() {
  // The version number packs major, minor and patch into bytes, so 0x001502 gives "LibRaw 0.21.2".
  const int number = LibRaw::versionNumber();
  return "LibRaw " + std::to_string(number >> 16) + "." + std::to_string((number >> 8) & 0xFF) + "." +
         std::to_string(number & 0xFF);
}

// Returns 0 with the output size that LibRaw reports after its size adjustment, and -1 on any
// failure or exception. No decode options are applied here. When the size comes out as zero, width
// and height are still written.
int probeBuiltinRaw(const std::string& path, int& width, int& height) {
  try {
    std::unique_ptr<LibRaw> processor = newProcessor();
    std::string reason;
    if (!openChecked(*processor, path, reason)) return -1;
    if (processor->adjust_sizes_info_only() != LIBRAW_SUCCESS) return -1;
    width = processor->imgdata.sizes.iwidth;
    height = processor->imgdata.sizes.iheight;
    return width > 0 && height > 0 ? 0 : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

DecodedRaw decodeBuiltinRaw(const std::string& path, const std::vector<std::string>& optionWords) {
  RawDecodeParams params;
  std::vector<std::string> warnings;
  // The options are parsed again for every file, but warnOnce prints each warning only once per
  // run.
  readRawDecodeOptions(optionWords, params, warnings);
  for (const std::string& line : warnings) warnOnce(line);
  try {
    return decodePixels(path, params);
  } catch (const std::bad_alloc&) {
    failDecode(path, "out of memory");
  } catch (const EngineError&) {
    throw;
  } catch (const std::exception& e) {
    failDecode(path, e.what());
  }
}

bool readBuiltinRawInfo(const std::string& path, RawShotInfo& info, std::string& reason) {
  try {
    std::unique_ptr<LibRaw> processor = newProcessor();
    if (!openChecked(*processor, path, reason)) return false;
    const libraw_data_t& data = processor->imgdata;
    // These fields are filled before adjust_sizes_info_only can fail, so on a false return info
    // may already be partly written.
    info.camera = std::string(data.idata.make) + " " + data.idata.model;
    info.timestamp = static_cast<long long>(data.other.timestamp);
    info.isoSpeed = data.other.iso_speed;
    info.shutter = data.other.shutter;
    info.aperture = data.other.aperture;
    info.focalLength = data.other.focal_len;
    info.imageWidth = data.sizes.width;
    info.imageHeight = data.sizes.height;
    const int code = processor->adjust_sizes_info_only();
    if (code != LIBRAW_SUCCESS) {
      reason = failureReason(code);
      return false;
    }
    // These are the sizes after LibRaw's adjustment, while imageWidth and imageHeight hold the
    // sizes read at open.
    info.outputWidth = data.sizes.iwidth;
    info.outputHeight = data.sizes.iheight;
    return true;
  } catch (const std::exception& e) {
    reason = e.what();
    return false;
  }
}

std::string formatRawInfo(const std::string& path, const RawShotInfo& info) {
  char line[512];
  std::string text = "\nFilename: " + path + "\n";
  const std::time_t when = static_cast<std::time_t>(info.timestamp);
  char date[64] = "";
  // ctime_r's text already ends in a newline. When ctime_r fails, the date is a bare newline, so
  // the Timestamp line stays empty.
  if (ctime_r(&when, date) == nullptr) std::snprintf(date, sizeof date, "\n");
  text += std::string("Timestamp: ") + date;
  text += "Camera: " + info.camera + "\n";
  std::snprintf(line, sizeof line, "ISO speed: %d\n", static_cast<int>(info.isoSpeed));
  text += line;
  // Exposures under one second print as a fraction: 0.004 gives "1/250.0 sec". A time of 2 gives
  // "2.0 sec", and a zero or negative time prints as it is.
  if (info.shutter > 0 && info.shutter < 1)
    std::snprintf(line, sizeof line, "Shutter: 1/%0.1f sec\n", 1.0 / info.shutter);
  else
    std::snprintf(line, sizeof line, "Shutter: %0.1f sec\n", static_cast<double>(info.shutter));
  text += line;
  std::snprintf(line, sizeof line, "Aperture: f/%0.1f\nFocal length: %0.1f mm\n",
                static_cast<double>(info.aperture), static_cast<double>(info.focalLength));
  text += line;
  std::snprintf(line, sizeof line, "Image size:  %4d x %d\nOutput size: %4d x %d\n", info.imageWidth,
                info.imageHeight, info.outputWidth, info.outputHeight);
  return text + line;
}
