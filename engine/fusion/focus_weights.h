// Focus stacking by a decision map: every pixel takes its detail from the
// frame that is sharpest around it, at every pyramid level, so that the
// blurred frames' coarse levels cannot spread a glow around sharp edges
// (the per-level contrast weights average them there).
//
// The frames are visited one at a time (their focus measure written by the
// analysis pass): a running largest focus measure and the index of its
// frame make the decision map, with memory flat in the number of frames.
// Each frame's share of the map is then refined edge-aware with the
// guided filter under the sharp composite's grey (Li, Kang and Hu, "Image
// fusion with guided filtering", 2013), reduced into the coarser levels
// and kept in a file with the share itself; the finer levels are enlarged
// from it, one channel, as the blend asks for their rows, so no full-size
// weights are ever written.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/fusion/image_list.h"
#include "engine/imaging/pixel.h"
#include "engine/imaging/pyramid_filters.h"
#include "engine/io/tiff_io.h"

// The pyramid level the decision is made on: the first of at most 512 x
// 512 pixels (level 0 for small frames, level 2 for 8 megapixels). A finer
// decision costs time but changes little: the pcb stack (2048 x 1536)
// scores the same decided on level 1 or 2, with less glow on level 2.
int focusLevel(int canvasWidth, int canvasHeight, int levels);
// Temporary file of a frame's focus measure: the energy and the grey of
// the blocks of the decision's level, written by the analysis pass of a
// focus stack from the frame's level 0 (luma in YCC).
std::string focusFileName(const std::string& imageName);
void writeFocusFile(const std::string& imageName, const WorkPixel* level, int width, int height,
                    int levels, int colorspace);

struct FocusTuning {
  int measureRadius = 0;   // 0: from the canvas size
  int guideRadius = 0;     // 0: from the canvas size
  double epsilon = 0.003;  // guided filter regularisation (0..1 scale)
};

class FocusWeights {
 public:
  FocusWeights(const ImageList& list, int width, int height, int levels, bool wrap360,
               const FocusTuning& tuning = {});
  ~FocusWeights();
  FocusWeights(const FocusWeights&) = delete;
  FocusWeights& operator=(const FocusWeights&) = delete;

  // Replaces the weights of rows first..first+rows-1 of image at level by
  // its share of the decision map.
  void apply(int image, int level, int first, int rows, uint16_t* weights) const;


  // Writes the decision as a greyscale TIFF: frame k of n as k x 255 /
  // (n - 1), 16 bits (k x 65535 / (n - 1)) beyond 255 frames; cut to crop
  // when given (canvas coordinates).
  void writeDepthMap(const std::string& path, const Region* crop,
                     const TiffWriteSettings& files) const;

 private:
  void decide(const ImageList& list, int radius);
  // Buffers of one worker, kept from frame to frame (fresh memory costs a
  // page fault per page every time).
  struct FrameScratch {
    std::vector<uint16_t> share, file;
    std::vector<int16_t> plane;
    std::vector<WorkPixel> base, level, other;
  };
  void writeFrameWeights(int image, const std::string& name, int guideRadius, double epsilon,
                         bool wrap360, FrameScratch& scratch);

  int width_, height_, levels_, frames_;
  bool wrap360_;
  int base_;                          // focusLevel: the level of decision_ and guide_
  LevelDims baseDims_;
  std::vector<uint16_t> decision_;    // the sharpest frame's index (the first where none covers)
  std::vector<uint16_t> guide_;       // the sharp composite's grey (kNoGrey: uncovered)
  std::vector<size_t> levelOffset_;   // by level from base_ on: byte offset in a weight file
  size_t planeOffset_ = 0;            // byte offset of the decision level's plane
  size_t fileBytes_ = 0;              // bytes of a weight file
  std::vector<std::string> paths_;    // by image; empty: the frame never wins
  std::vector<int> files_;            // by image; -1: no file
};
