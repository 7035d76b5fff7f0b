// What a finished result takes over from its frames: the metadata of its
// source frame (with what no longer holds rewritten), the frames' common
// orientation, their colour profile and a record of how it was fused.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/io/frame_metadata.h"
#include "engine/io/icc_profile.h"

// How the result was made, kept in its XMP in a namespace of our own.
struct FusionRecord {
  std::string software;                  // "Orvane <version>"
  std::vector<std::string> sourceNames;  // file names of the inputs, in order
  std::string sourceFrame;               // file name of the frame the metadata came from
  std::string options;                   // the engine options of the run
};

struct ResultIdentity {
  // False with --no-metadata: the result gets no EXIF, XMP or IPTC.
  bool copyMetadata = true;
  // The source frame's blocks; null when it had none that could be read.
  std::shared_ptr<const FrameMetadataBlocks> metadata;
  // Per input, in order, its own blocks (null: none readable), so that a
  // frame chosen during fusion can be the source; empty with --no-metadata.
  std::vector<std::shared_ptr<const FrameMetadataBlocks>> frameMetadata;
  int orientation = 1;
  IccProfile iccProfile;  // empty: untagged result
  FusionRecord record;
};

// The namespace of the fusion record (prefix "orvane").
extern const char* const kFusionRecordNamespace;

// The identity with input frame's own metadata and name as the source;
// identity unchanged when frame is no input (a fusion's own image, -1).
ResultIdentity identityFromFrame(const ResultIdentity& identity, int frame);

// True when writeResultIdentity would change the file at all.
bool resultIdentityWanted(const ResultIdentity& identity);

// Writes the identity into the finished TIFF or JPEG result at path, in
// place; the result's own structure, pixels, marks and comments stay as
// they are. Returns an empty text, or why the metadata could not be
// written (the file is then left as it was).
std::string writeResultIdentity(const std::string& path, const ResultIdentity& identity);
