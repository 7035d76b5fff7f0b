// A configuration with every value a settings file stores changed from its
// default, shared by the tests of settings files and of the options dialog.
#pragma once

#include "frontend/config/orvane_config.h"

// Gives every stored value something other than its default.
inline void changeEveryStoredValue(OrvaneConfig& c) {
  c.setCurveParams(1.5f, -2.25f, 0.3f, -4.5f, 0.2f, 0.05f);
  c.assignNewBatchID = true;
  c.outputBitDepth = 16;
  c.compression = 2;
  c.jpegQuality = 55;
  c.wrap360 = true;
  c.keepFocusBlended = true;
  c.alignImages = 2;
  c.alignCrop = true;
  c.copyMetadata = false;
  c.reduceHalos = false;
  c.deghostLevel = 3;
  c.focusStack = false;
  c.setLevelsParams(0.0125f, 0.875f, 1.75f, 0.625f);
  c.setNRParams(1, 33, 44, 4, 1, 55, 66, 5, 3);
  c.fusionPreset = 2;
  c.iterationCount = 1;
  c.weightExposure1 = 0.1f;
  c.weightExposure2 = 0.2f;
  c.weightContrast1 = 0.3f;
  c.weightContrast2 = 0.4f;
  c.weightSaturation1 = 0.5f;
  c.weightSaturation2 = 0.6f;
  c.weightCombineMode1 = 0;
  c.weightCombineMode2 = 1;
  c.pyramidLevels = -7;
  c.bracketDown = 2.5f;
  c.bracketUp = 1.5f;
  c.focusExposureBlendEnable = 0;
  c.focusExposureBlendLevels = 3;
  c.focusHighlightPreservationStrength = 45;
  c.focusNRTiming = 2;
  c.colorSpace = 1;
  c.gamma = 3.7f;
  c.exposureDiffThreshold = 1.25f;
  c.rawCARed = 1.0015f;
  c.rawCABlue = 0.9985f;
  c.rawInterpolationQuality = 1;
  c.rawNoiseThreshold = 1500;
  c.rawHighlightRecovery = 9;
  c.rawCameraWhiteBalance = 0;
  c.raw16Bit = 1;
  c.rawHalfSizePreview = 0;
  c.autoPreviewCurve = 1;
  c.autoPreviewLevels = 1;
  c.levelsShowRed = 1;
  c.levelsShowGreen = 1;
  c.levelsShowBlue = 1;
  c.levelsShowRGB = 0;
  c.previewMode = 1;
  c.showPreviewConsole = 1;
  c.outputFileNameChoice = 1;
  c.launchOutputWhenComplete = 1;
  c.configWidth = 9345;
  c.configHeight = 7011;
  c.configLeft = -120;
  c.configTop = 360;
  c.configWindowState = 2;
}
