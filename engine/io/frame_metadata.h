// The EXIF, XMP and IPTC metadata of one frame and its EXIF Orientation,
// read so that a result can take them over. The parser's own types stay
// in the .cpp files: the blocks travel as an opaque, shared record.
#pragma once

#include <memory>
#include <string>

// The metadata blocks as the parser read them (defined in the .cpp).
struct FrameMetadataBlocks;

struct FrameMetadata {
  // EXIF Orientation 1..8 (1, upright, when absent or out of range).
  int orientation = 1;
  // Null when the frame has no metadata or none of it could be read.
  std::shared_ptr<const FrameMetadataBlocks> blocks;
  // Why the metadata, or a part of it (partial), was left out; empty when
  // all of it was read.
  std::string problem;
  bool partial = false;
};

// Reads the metadata of a TIFF, JPEG or camera raw file. Never throws:
// a corrupt or hostile block is left out and named in problem.
FrameMetadata readFrameMetadata(const std::string& path);

// Largest XMP packet taken over; a larger one is left out as hostile.
constexpr size_t kMaxXmpPacketBytes = 2u << 20;
