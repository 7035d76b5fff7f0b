// Profiles are read with the image libraries themselves (libtiff's tag,
// libjpeg's APP2 chain); conversions go through Little CMS.
#include "engine/io/icc_profile.h"

#include <tiffio.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <lcms2.h>

#include "engine/io/image_format.h"

namespace {

IccProfile readTiffProfile(const std::string& path) {
  IccProfile profile;
  TIFF* handle = TIFFOpen(path.c_str(), "r");
  if (handle == nullptr) return profile;
  uint32_t length = 0;
  void* data = nullptr;
  if (TIFFGetField(handle, TIFFTAG_ICCPROFILE, &length, &data) == 1 && data != nullptr)
    profile.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
  TIFFClose(handle);
  return profile;
}

// A corrupt header jumps back here instead of ending the process; the
// pixels are judged later by the reader of the run.
struct QuietJpegErrors {
  jpeg_error_mgr standard;
  std::jmp_buf jump;
};

[[noreturn]] void leaveQuietly(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<QuietJpegErrors*>(cinfo->err)->jump, 1);
}

void ignoreMessage(j_common_ptr, int) {}

// Separate from readJpegProfile so that no object with a destructor lives
// in the frame a libjpeg error jumps back to.
bool readJpegMarkers(FILE* file, jpeg_decompress_struct& cinfo, QuietJpegErrors& errors,
                     JOCTET*& data, unsigned int& length) {
  cinfo.err = jpeg_std_error(&errors.standard);
  errors.standard.error_exit = leaveQuietly;
  errors.standard.emit_message = ignoreMessage;
  if (setjmp(errors.jump) != 0) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_stdio_src(&cinfo, file);
  jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(&cinfo, TRUE);
  const boolean found = jpeg_read_icc_profile(&cinfo, &data, &length);
  jpeg_destroy_decompress(&cinfo);
  return found == TRUE;
}

IccProfile readJpegProfile(const std::string& path) {
  IccProfile profile;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return profile;
  jpeg_decompress_struct cinfo{};
  QuietJpegErrors errors{};
  JOCTET* data = nullptr;
  unsigned int length = 0;
  if (readJpegMarkers(file, cinfo, errors, data, length) && data != nullptr)
    profile.assign(data, data + length);
  std::free(data);
  std::fclose(file);
  return profile;
}

cmsHPROFILE openProfile(const IccProfile& profile) {
  if (profile.empty()) return cmsCreate_sRGBProfile();
  return cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
}

cmsUInt32Number lcmsFormat(int pixelBytes) {
  switch (pixelBytes) {
    case 3: return TYPE_RGB_8;
    case 4: return TYPE_RGBA_8;
    case 6: return TYPE_RGB_16;
    case 8: return TYPE_RGBA_16;
    default: return 0;
  }
}

}  // namespace

IccProfile readIccProfile(const std::string& path) {
  if (isRawName(path)) return {};
  if (isJpegFile(path)) return readJpegProfile(path);
  if (isTiffFile(path)) return readTiffProfile(path);
  return {};
}

bool isUsableRgbProfile(const IccProfile& profile) {
  if (profile.empty()) return false;
  cmsHPROFILE handle = openProfile(profile);
  if (handle == nullptr) return false;
  const bool rgb = cmsGetColorSpace(handle) == cmsSigRgbData;
  // A profile that parses but cannot turn colours into the connection
  // space is no use to a reader either.
  bool usable = rgb;
  if (rgb) {
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(handle, TYPE_RGB_8, srgb, TYPE_RGB_8,
                                                 INTENT_RELATIVE_COLORIMETRIC, 0);
    usable = transform != nullptr;
    if (transform != nullptr) cmsDeleteTransform(transform);
    cmsCloseProfile(srgb);
  }
  cmsCloseProfile(handle);
  return usable;
}

bool convertColours(void* pixels, size_t count, int pixelBytes, const IccProfile& from,
                    const IccProfile& to) {
  const cmsUInt32Number format = lcmsFormat(pixelBytes);
  if (format == 0) return true;
  cmsHPROFILE source = openProfile(from);
  cmsHPROFILE target = openProfile(to);
  cmsHTRANSFORM transform = nullptr;
  if (source != nullptr && target != nullptr)
    transform = cmsCreateTransform(source, format, target, format, INTENT_RELATIVE_COLORIMETRIC,
                                   cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_COPY_ALPHA);
  if (source != nullptr) cmsCloseProfile(source);
  if (target != nullptr) cmsCloseProfile(target);
  if (transform == nullptr) return false;
  // In slices: the pixel count of one call is a 32-bit number.
  constexpr size_t kSlice = size_t{1} << 24;
  auto* bytes = static_cast<uint8_t*>(pixels);
  for (size_t done = 0; done < count; done += kSlice) {
    const size_t n = std::min(kSlice, count - done);
    uint8_t* at = bytes + done * static_cast<size_t>(pixelBytes);
    cmsDoTransform(transform, at, at, static_cast<cmsUInt32Number>(n));
  }
  cmsDeleteTransform(transform);
  return true;
}
