// The source frame's EXIF, XMP and IPTC are copied into the result with
// every tag that described the old file's structure or pictures left out:
// the result's own structure tags (size, samples, strips, placement)
// stay, thumbnails and maker-note previews go, and the dimensions,
// Orientation and Software are set for the result.
#include "engine/io/result_metadata.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <set>

#include "engine/io/frame_metadata_blocks.h"

// The parser's 0.27 interface hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

const char* const kFusionRecordNamespace = "http://ns.orvane.org/fusion/1.0/";

namespace {

// The tags of the first directory that describe the photograph rather
// than the file it was stored in.
const std::set<std::string> kDescriptiveImageTags = {
    "ImageDescription", "Make",          "Model",     "Orientation",     "Software",
    "DateTime",         "Artist",        "HostComputer", "Copyright",    "DocumentName",
    "Rating",           "RatingPercent", "XPTitle",   "XPComment",       "XPAuthor",
    "XPKeywords",       "XPSubject",     "DateTimeOriginal", "TimeZoneOffset", "ExifTag",
    "GPSTag",           "ImageUniqueID"};

bool namesAPicture(const std::string& text) {
  return text.find("Thumbnail") != std::string::npos || text.find("Preview") != std::string::npos;
}

bool takenOver(const Exiv2::Exifdatum& datum) {
  const std::string group = datum.groupName();
  if (namesAPicture(group) || namesAPicture(datum.tagName())) return false;
  if (group == "Image") return kDescriptiveImageTags.count(datum.tagName()) != 0;
  if (group == "Photo" || group == "GPSInfo" || group == "Iop") return true;
  return Exiv2::ExifTags::isMakerGroup(group);
}

void setShort(Exiv2::ExifData& exif, const char* key, long value) {
  Exiv2::UShortValue v;
  v.value_.push_back(static_cast<uint16_t>(value));
  exif[key].setValue(&v);
}

void setLong(Exiv2::ExifData& exif, const char* key, long value) {
  Exiv2::ULongValue v;
  v.value_.push_back(static_cast<uint32_t>(value));
  exif[key].setValue(&v);
}

// The result's own tags first (its structure, a mark it already carries),
// then the source's descriptive ones; then what is the result's alone.
Exiv2::ExifData mergedExif(const Exiv2::ExifData& own, const Exiv2::ExifData& source,
                           const ResultIdentity& identity, long width, long height) {
  Exiv2::ExifData exif = own;
  for (const Exiv2::Exifdatum& datum : source) {
    if (!takenOver(datum)) continue;
    const Exiv2::ExifKey key(datum.key());
    if (exif.findKey(key) != exif.end()) continue;
    exif.add(datum);
  }
  exif["Exif.Image.Software"] = identity.record.software;
  setShort(exif, "Exif.Image.Orientation", identity.orientation);
  if (exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelXDimension")) != exif.end() ||
      exif.findKey(Exiv2::ExifKey("Exif.Photo.PixelYDimension")) != exif.end() ||
      exif.findKey(Exiv2::ExifKey("Exif.Photo.ExifVersion")) != exif.end()) {
    setLong(exif, "Exif.Photo.PixelXDimension", width);
    setLong(exif, "Exif.Photo.PixelYDimension", height);
  }
  return exif;
}

void registerRecordNamespace() {
  static std::once_flag once;
  std::call_once(once, [] { Exiv2::XmpProperties::registerNs(kFusionRecordNamespace, "orvane"); });
}

void setIfPresent(Exiv2::XmpData& xmp, const char* key, const std::string& value) {
  if (xmp.findKey(Exiv2::XmpKey(key)) != xmp.end()) xmp[key] = value;
}

// The source's XMP with what changed rewritten and the fusion record added.
Exiv2::XmpData resultXmp(const Exiv2::XmpData& source, const ResultIdentity& identity, long width,
                         long height) {
  Exiv2::XmpData xmp;
  for (const Exiv2::Xmpdatum& datum : source)
    if (datum.key().rfind("Xmp.xmp.Thumbnails", 0) != 0 && datum.groupName() != "orvane")
      xmp.add(datum);
  setIfPresent(xmp, "Xmp.tiff.Orientation", std::to_string(identity.orientation));
  setIfPresent(xmp, "Xmp.tiff.ImageWidth", std::to_string(width));
  setIfPresent(xmp, "Xmp.tiff.ImageLength", std::to_string(height));
  setIfPresent(xmp, "Xmp.exif.PixelXDimension", std::to_string(width));
  setIfPresent(xmp, "Xmp.exif.PixelYDimension", std::to_string(height));
  setIfPresent(xmp, "Xmp.tiff.Software", identity.record.software);
  xmp["Xmp.xmp.CreatorTool"] = identity.record.software;

  registerRecordNamespace();
  const FusionRecord& record = identity.record;
  Exiv2::Value::AutoPtr sources = Exiv2::Value::create(Exiv2::xmpSeq);
  for (const std::string& name : record.sourceNames) sources->read(name);
  xmp.add(Exiv2::XmpKey("Xmp.orvane.SourceFiles"), sources.get());
  if (!record.sourceFrame.empty()) xmp["Xmp.orvane.MetadataFrom"] = record.sourceFrame;
  if (!record.options.empty()) xmp["Xmp.orvane.Options"] = record.options;
  xmp["Xmp.orvane.Software"] = record.software;
  return xmp;
}

}  // namespace

ResultIdentity identityFromFrame(const ResultIdentity& identity, int frame) {
  ResultIdentity chosen = identity;
  const size_t index = static_cast<size_t>(frame);
  if (frame < 0 || index >= identity.record.sourceNames.size()) return chosen;
  chosen.metadata = index < identity.frameMetadata.size() ? identity.frameMetadata[index] : nullptr;
  chosen.record.sourceFrame = identity.record.sourceNames[index];
  return chosen;
}

bool resultIdentityWanted(const ResultIdentity& identity) {
  return identity.copyMetadata || !identity.iccProfile.empty();
}

std::string writeResultIdentity(const std::string& path, const ResultIdentity& identity) {
  if (!resultIdentityWanted(identity)) return {};
  try {
    prepareMetadataParser();
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    if (image.get() == nullptr) return "the result's file type has no metadata writer";
    // The result's own metadata (its TIFF structure, a comment) is read
    // first, so that writing keeps it.
    image->readMetadata();
    if (!identity.iccProfile.empty()) {
      Exiv2::DataBuf profile(identity.iccProfile.data(),
                             static_cast<long>(identity.iccProfile.size()));
      image->setIccProfile(profile, false);
    }
    if (identity.copyMetadata) {
      const long width = image->pixelWidth();
      const long height = image->pixelHeight();
      static const FrameMetadataBlocks kNone;
      const FrameMetadataBlocks& source = identity.metadata ? *identity.metadata : kNone;
      image->setExifData(mergedExif(image->exifData(), source.exif, identity, width, height));
      image->setXmpData(resultXmp(source.xmp, identity, width, height));
      if (!source.iptc.empty()) image->setIptcData(source.iptc);
    }
    image->writeMetadata();
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "unknown failure";
  }
  return {};
}
