// The OpenCV side of registration and warping, built into the loadable
// registration module (see registration_module.h), never into the engine
// itself.
#pragma once

#include "engine/imaging/motion_mask.h"
#include <opencv2/core.hpp>

#include "engine/imaging/registration.h"
#include "engine/imaging/warp.h"

// The reference frame's reduced copies, brightness distribution and the
// options it was prepared with.
struct PreparedReference;

PreparedReference* prepareReference(const WorkImageView& reference,
                                    const RegistrationOptions& options);
void releaseReference(PreparedReference* reference);
bool referenceUsable(const PreparedReference& reference);
FrameTransform registerToReference(const PreparedReference& reference, const WorkImageView& frame);

void warpWithOpenCV(const WorkImageView& frame, const FrameTransform& t, WorkPixel* canvas,
                    int canvasWidth, int canvasHeight, WarpFilter filter);

void cleanMotionMaskWithOpenCV(const uint8_t* raw, int width, int height,
                               const MotionMaskCleanup& cleanup, uint16_t* soft);
// True for OpenCV's failure to allocate memory, raised directly or passed
// on from inside one of its parallel loops.
bool isOutOfMemory(const cv::Exception& error);
