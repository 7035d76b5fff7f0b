// A geometric transform between a frame and the reference frame, as found
// by registration and applied by warping.
#pragma once

#include "engine/imaging/pixel.h"

// Maps reference (canvas) coordinates to frame coordinates: the frame
// pixel that shows what the reference shows at (x, y) is at
// matrix * (x, y, 1), divided by the third component. Pixel centres sit at
// integer coordinates. The same matrix is the inverse map that warping
// needs.
struct FrameTransform {
  double matrix[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  // The matrix seen at the centre of the reference: how far the frame's
  // content is moved (pixels), turned (degrees, clockwise on screen) and
  // enlarged there.
  double shiftX = 0;
  double shiftY = 0;
  double rotationDegrees = 0;
  double scale = 1;
  // False when the frame could not be registered; the matrix is then the
  // identity and the frame is used as shot.
  bool registered = true;
  // Correlation of the frame with the reference after registration
  // (1 = identical up to brightness and contrast), for diagnostics.
  double correlation = 1;
};

// A frame of working pixels (alpha 0 = no data), row after row.
struct WorkImageView {
  const WorkPixel* pixels = nullptr;
  int width = 0;
  int height = 0;
  // In YCC mode g holds the luminance; otherwise it is computed from r, g, b.
  bool ycc = false;
};

struct PointD {
  double x = 0;
  double y = 0;
};

FrameTransform identityTransform();

// A transform from a matrix; fills in the centre description for a
// reference of the given size.
FrameTransform transformFromMatrix(const double matrix[3][3], int referenceWidth,
                                   int referenceHeight);

// A similarity given by its centre description, for a reference of the
// given size.
FrameTransform similarityTransform(double shiftX, double shiftY, double rotationDegrees,
                                   double scale, int referenceWidth, int referenceHeight);

// The transform through an intermediate frame: reference to neighbour,
// then neighbour to frame (for frames that resemble their neighbour more
// than the reference, as in a focus stack). Registered when both are; the
// correlation is the lower one.
FrameTransform chainTransforms(const FrameTransform& referenceToNeighbour,
                               const FrameTransform& neighbourToFrame, int referenceWidth,
                               int referenceHeight);

// matrix * p with the perspective division.
PointD mapPoint(const FrameTransform& t, PointD p);

// Inclusive range of canvas columns on row y whose centres the transform
// maps inside the frame ([0, w-1] x [0, h-1]); first > last when none.
// Columns are limited to [0, canvasWidth - 1].
struct ColumnSpan {
  int first = 0;
  int last = -1;
};
ColumnSpan coveredColumns(const FrameTransform& t, int frameWidth, int frameHeight, int y,
                          int canvasWidth);

// Mean distance, over the four corners of a width x height reference,
// between where a and b map them: the misalignment of two transforms.
double meanCornerDistance(const FrameTransform& a, const FrameTransform& b, int width,
                          int height);
