// The metadata blocks of a frame in the parser's own types, shared by the
// io layer's reader and writer (not included by any header).
#pragma once

#include "engine/io/exiv2_include.h"
#include "engine/io/frame_metadata.h"

struct FrameMetadataBlocks {
  Exiv2::ExifData exif;
  Exiv2::XmpData xmp;
  Exiv2::IptcData iptc;
};

// Once per process, before any thread could use the parser: starts the
// XMP toolkit and keeps the parser's own messages off the console.
void prepareMetadataParser();
