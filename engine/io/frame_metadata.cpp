#include "engine/io/frame_metadata.h"

#include <exception>
#include <mutex>
#include <string>

#include "engine/io/frame_metadata_blocks.h"

// The parser's 0.27 interface hands out std::auto_ptr.
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

namespace {

// The first error the parser reported while reading on this thread: it
// skips a broken directory (cut short, looping back) and goes on.
thread_local std::string firstParserError;

void keepFirstError(int, const char* message) {
  if (!firstParserError.empty() || message == nullptr) return;
  firstParserError = message;
  while (!firstParserError.empty() && (firstParserError.back() == '\n' || firstParserError.back() == ' '))
    firstParserError.pop_back();
}

}  // namespace

void prepareMetadataParser() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Warnings about odd but readable blocks are the parser's business;
    // its errors are kept for the run's warning line, never printed.
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::error);
    Exiv2::LogMsg::setHandler(keepFirstError);
    Exiv2::XmpParser::initialize();
  });
}

namespace {

int orientationOf(const Exiv2::ExifData& exif) {
  const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
  if (found == exif.end() || found->count() == 0) return 1;
  const long value = found->toLong();
  return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
}

}  // namespace

FrameMetadata readFrameMetadata(const std::string& path) {
  FrameMetadata result;
  try {
    prepareMetadataParser();
    // A plain file: the name is never taken for a web address.
    Exiv2::BasicIo::AutoPtr io(new Exiv2::FileIo(path));
    Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(io);
    // No reader knows the file's type: it has no metadata to carry.
    if (image.get() == nullptr) return result;
    firstParserError.clear();
    image->readMetadata();
    auto blocks = std::make_shared<FrameMetadataBlocks>();
    blocks->exif = image->exifData();
    blocks->iptc = image->iptcData();
    if (image->xmpPacket().size() > kMaxXmpPacketBytes)
      result.problem = "its XMP packet of " + std::to_string(image->xmpPacket().size()) +
                       " bytes is too large";
    else
      blocks->xmp = image->xmpData();
    if (result.problem.empty()) result.problem = firstParserError;
    result.partial = !result.problem.empty();
    result.orientation = orientationOf(blocks->exif);
    if (!blocks->exif.empty() || !blocks->xmp.empty() || !blocks->iptc.empty())
      result.blocks = std::move(blocks);
  } catch (const std::exception& error) {
    result = FrameMetadata{};
    result.problem = error.what();
  } catch (...) {
    result = FrameMetadata{};
    result.problem = "unreadable metadata";
  }
  return result;
}
