// Frames with camera metadata, orientations and colour profiles written
// by the tests themselves through the metadata library, and results read
// back the same way.
#pragma once

#include <map>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <exiv2/exiv2.hpp>
#pragma GCC diagnostic pop

#include "engine/io/icc_profile.h"
#include "tests/engine/program_run_fixture.h"
#include "tests/support/test_support.h"

// The library's 0.27 interface hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace photoid {

const std::string kAdobeRgbProfile = "/usr/share/color/icc/compatibleWithAdobeRGB1998.icc";
const std::string kSrgbProfile = "/usr/share/color/icc/sRGB.icc";

inline Exiv2::Image::AutoPtr openImage(const std::string& path) {
  Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
  Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
  image->readMetadata();
  return image;
}

// What a camera writes: body, lens, capture time, position, copyright, a
// rating in XMP and a thumbnail.
inline void tagAsCamera(const std::string& path, const std::string& captureTime,
                        const std::string& thumbnail = "") {
  Exiv2::Image::AutoPtr image = openImage(path);
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Make"] = "Fujiwara";
  exif["Exif.Image.Model"] = "FX-9 Pro";
  exif["Exif.Image.Software"] = "FX-9 Firmware 1.02";
  exif["Exif.Image.Copyright"] = "Ada Example";
  exif["Exif.Photo.LensModel"] = "Zoom 24-70mm F2.8";
  exif["Exif.Photo.DateTimeOriginal"] = captureTime;
  exif["Exif.Photo.PixelXDimension"] = uint32_t{4000};
  exif["Exif.Photo.PixelYDimension"] = uint32_t{3000};
  exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
  exif["Exif.GPSInfo.GPSLatitude"] = Exiv2::URationalValue();
  exif["Exif.GPSInfo.GPSLatitude"].setValue("48/1 51/1 2400/100");
  if (!thumbnail.empty()) {
    const std::string bytes = testsupport::readFile(thumbnail);
    Exiv2::ExifThumb(exif).setJpegThumbnail(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                                            static_cast<long>(bytes.size()));
  }
  image->setExifData(exif);
  Exiv2::XmpData xmp;
  xmp["Xmp.xmp.Rating"] = "4";
  image->setXmpData(xmp);
  image->writeMetadata();
}

inline void setOrientation(const std::string& path, int orientation) {
  Exiv2::Image::AutoPtr image = openImage(path);
  Exiv2::ExifData exif = image->exifData();
  exif["Exif.Image.Orientation"] = static_cast<uint16_t>(orientation);
  image->setExifData(exif);
  image->writeMetadata();
}

inline void embedProfile(const std::string& path, const std::string& profilePath) {
  const std::string bytes = testsupport::readFile(profilePath);
  Exiv2::Image::AutoPtr image = openImage(path);
  Exiv2::DataBuf profile(reinterpret_cast<const Exiv2::byte*>(bytes.data()),
                         static_cast<long>(bytes.size()));
  image->setIccProfile(profile, false);
  image->writeMetadata();
}

// Every EXIF and XMP key of a file with its value as text.
inline std::map<std::string, std::string> listMetadata(const std::string& path) {
  std::map<std::string, std::string> tags;
  Exiv2::Image::AutoPtr image = openImage(path);
  for (const Exiv2::Exifdatum& d : image->exifData()) tags[d.key()] = d.toString();
  for (const Exiv2::Xmpdatum& d : image->xmpData()) tags[d.key()] = d.toString();
  return tags;
}

inline std::string profileBytes(const std::string& path) {
  const IccProfile profile = readIccProfile(path);
  return std::string(profile.begin(), profile.end());
}

// A bracket of three JPEG frames a, b, c (darker to brighter).
inline std::vector<std::string> writeBracket(const programrun::Scratch& s, int width = 48,
                                             int height = 40) {
  std::vector<std::string> names = {"a.jpg", "b.jpg", "c.jpg"};
  const int exposures[] = {-40, 0, 40};
  for (size_t i = 0; i < names.size(); ++i)
    programrun::writeFrame(s.file(names[i]), exposures[i], width, height);
  return names;
}

}  // namespace photoid
