// Consistency weights of ghost removal: for every frame a map of where it
// shows moving content, cleaned and feathered, at every pyramid level; the
// frame's blend weights are multiplied by one minus the map, so its own
// moving content drops out while static areas keep their blend. GhostFill
// gives the weight taken to the reference's content in the frame's tones
// (where the reference is clipped, the one frame that stands in for it
// keeps the area).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fusion/deghost_settings.h"
#include "engine/fusion/ghost_detect.h"
#include "engine/fusion/ghost_tone_curve.h"
#include "engine/fusion/image_list.h"
#include "engine/fusion/weight_maps.h"
#include "engine/io/tiff_io.h"

class GhostWeights {
 public:
  // The motion maps of every image of list (analysed with samples) on a
  // canvas of width x height with `levels` levels. Chooses the reference
  // (settings.reference: the input of that position, else the
  // best-exposed frame), detects and cleans the maps.
  // With maps (the run's weight curve, copied) moving content is replaced
  // as well as taken down: see GhostFill.
  GhostWeights(const DeghostSettings& settings, const ImageList& list, int width, int height,
               int levels, const WeightMapSettings& maps = {});

  int reference() const { return reference_; }
  // Whether image shows moving content anywhere.
  bool moves(int image) const { return !maps_[static_cast<size_t>(image)].empty(); }

  // Multiplies the combined weights of rows first..first+rows-1 (width
  // values each) of image at level by the image's consistency. Where any
  // frame moves, the reference keeps a weight of at least 1, so a pixel
  // never falls back to an equal blend of all frames. Unmoved frames and
  // static areas keep their weights exactly.
  void apply(int image, int level, int first, int rows, uint16_t* weights) const;

  // Whether moving content is replaced by the reference's in each frame's
  // tones (GhostFill), with the weight maps' settings and the curves.
  bool fills() const { return maps_.size() > 1 && weightMaps_.weightCurve != nullptr; }
  const WeightMapSettings& weightMaps() const { return weightMaps_; }
  const ToneCurve& toneCurve(int image) const { return curves_[static_cast<size_t>(image)]; }
  int levels() const { return levels_; }
  int images() const { return static_cast<int>(maps_.size()); }
  // The image's motion (0 none .. 65535) at level pixels of rows
  // first..first+rows-1 into out; false (out untouched) when it has none
  // anywhere.
  bool motionRows(int image, int level, int first, int rows, uint16_t* out) const;

  // The motion found in any frame at canvas pixel rows (0 none .. 65535),
  // for the mask file: rows first..first+rows-1 of level 0.
  void unionRows(int first, int rows, uint16_t* out) const;
  // Writes the union as an 8-bit greyscale TIFF (white: moving content),
  // cut to crop when given (canvas coordinates).
  void writeMask(const std::string& path, const Region* crop, const TiffWriteSettings& files) const;

 private:
  // One map at every level from the sample level up (index level -
  // sampleLevel_); finer levels are interpolated from the first.
  using MapPyramid = std::vector<std::vector<uint16_t>>;
  MapPyramid buildPyramid(std::vector<uint16_t> base) const;
  // The map's value at level pixels of rows first..first+rows-1, calling
  // use(index within the rows, value) for every pixel.
  template <typename Use>
  void forEachValue(const MapPyramid& map, int level, int first, int rows, Use use) const;

  int width_, height_, levels_, sampleLevel_;
  int reference_ = 0;
  std::vector<MapPyramid> maps_;  // by image; empty: no motion
  MapPyramid union_;              // empty: no motion at all
  WeightMapSettings weightMaps_;      // its weight curve is weightCurve_
  std::vector<uint16_t> weightCurve_;  // a copy: the caller's may go
  std::vector<ToneCurve> curves_;  // by image: from the reference's tones to its own
};

// The list index of the reference: the entry made from input position
// `input` (1-based; a fusion's own image of that input's group when the
// input itself went into one), else chooseGhostReference.
int ghostReferenceIndex(const ImageList& list, int input);
