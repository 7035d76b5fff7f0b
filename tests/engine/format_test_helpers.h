// Image information of an input as one value and as one line of text, so
// a test states what it expects in one comparison.
#pragma once

#include <string>

#include "engine/io/image_format.h"

struct ImageInfo {
  Region region;
  int layout = 0;
  int bits = 0;
};

// Raw files are probed with the converter of raw (by default "dcraw").
inline ImageInfo imageInfo(const std::string& path, const RawSettings& raw = RawSettings{}) {
  ImageInfo info;
  getImageInfo(path, info.region, info.layout, info.bits, raw);
  return info;
}

// "x,y WxH layout L bits B"
inline std::string describeInfo(const ImageInfo& info) {
  return std::to_string(info.region.x) + "," + std::to_string(info.region.y) + " " +
         std::to_string(info.region.width) + "x" + std::to_string(info.region.height) + " layout " +
         std::to_string(info.layout) + " bits " + std::to_string(info.bits);
}
