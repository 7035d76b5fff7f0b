// Ghost removal that keeps the tone: where a frame shows moving content,
// its level rows are blended toward the reference's content mapped to
// that frame's exposure, weighted as that content would be weighted in
// the frame. Every frame then shows the reference's content in its own
// tone, and the blend gives the moving area the tone a static scene
// would get (taking the frame's weight away instead leaves the area in
// the reference's tone alone).
//
// The reference's Gaussian levels are rebuilt from its Laplacian levels as
// the fusion goes from the top level down: two levels at a time, the same
// for any number of frames. A frame's replacement at level l is
// T(G(l)) - expand(T(G(l + 1))), T the frame's tone curve and G the
// reference's Gaussian levels, so that the replaced levels collapse to the
// mapped reference exactly (mapping the expanded level instead would not
// add up at edges, where T bends).
#pragma once

#include <cstdint>

#include "engine/fusion/ghost_weights.h"
#include "engine/fusion/level_band.h"
#include "engine/imaging/pixel.h"
#include "engine/imaging/pyramid_filters.h"

class GhostFill {
 public:
  // For the moving content ghosts found on a width x height canvas.
  GhostFill(const GhostWeights& ghosts, int width, int height);
  ~GhostFill();
  GhostFill(const GhostFill&) = delete;
  GhostFill& operator=(const GhostFill&) = delete;

  // Gets ready for `level`; called for every level from the top down, once
  // each, after replaceRows has seen every row of the level before.
  void beginLevel(int level);
  // Replaces the moving content of band rows bandRow..bandRow+rows-1 (level
  // rows levelRow..), whose weights are already combined and taken down by
  // the frames' motion; kindWeight: the effective weight of each map kind.
  // Any thread may work on any rows, each row once.
  void replaceRows(LevelBands& band, int bandRow, int levelRow, int rows,
                   const float* kindWeight) const;

 private:
  struct RowScratch;
  void replaceRow(LevelBands& band, int bandRow, int y, const float* kindWeight,
                  RowScratch& scratch) const;
  // The frame's curve applied to the coarser level's pixels that pixels
  // xBegin..xEnd-1 of fine row y expand from (in the scratch's coarse rows).
  void mapCoarseRows(int image, int y, int xBegin, int xEnd, RowScratch& scratch) const;

  const GhostWeights& ghosts_;
  int width_, height_;
  int level_ = -1;
  LevelDims dims_, coarserDims_;
  WorkPixel* coarser_ = nullptr;  // the reference's Gaussian level level_ + 1; null at the top
  WorkPixel* current_ = nullptr;  // its level level_, row by row as replaceRows goes; null at 0
};
