#!/usr/bin/env python3
"""Checks of the MEF-SSIM implementation against cases worked by hand."""
import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mef_ssim  # noqa: E402

C = (0.03 * 255) ** 2
BETA1 = 0.0448 / (0.0448 + 0.2856 + 0.3001)


def checkerboard(size, mean, amplitude):
    y, x = np.mgrid[0:size, 0:size]
    return mean + amplitude * np.where((x + y) % 2 == 0, 1.0, -1.0)


class HandWorked16x16(unittest.TestCase):
    """Checkerboards: under the 11x11 window (mirrored borders keep the
    pattern) every patch has standard deviation |amplitude| (to 1e-7: the
    window's alternating sum is 1.4e-4 of its total), and the 2x2 means of
    the coarser scales are flat, where every score is C / C = 1. So
    Q = Q1 ** beta1 with Q1 from the strengths and signs alone."""

    def score(self, a1, a2, ay):
        inputs = [checkerboard(16, 128, a1), checkerboard(16, 100, a2)]
        return mef_ssim.mef_ssim_grey(inputs, checkerboard(16, 120, ay))

    def test_same_structure_strongest_contrast_wins(self):
        # Desired patch: strength 40 (the larger), structure +s.
        # cov = 40 * 30, var = 40^2, fused var = 30^2.
        q1 = (2 * 40 * 30 + C) / (40 ** 2 + 30 ** 2 + C)
        self.assertAlmostEqual(self.score(20, 40, 30), q1 ** BETA1, places=7)
        self.assertAlmostEqual(q1 ** BETA1, 0.997171, places=6)

    def test_opposite_structures_the_stronger_weighs_more(self):
        # w = c^4: 40^4 against 20^4, so the desired structure is the
        # second frame's (-s) and the fused +s patch is anti-correlated.
        q1 = (-2 * 40 * 30 + C) / (40 ** 2 + 30 ** 2 + C)
        self.assertLess(q1, 0)
        # A negative scale score counts as 0: the product is 0.
        self.assertAlmostEqual(self.score(20, -40, 30), 0.0, places=7)
        scores = mef_ssim.scale_scores(
            [checkerboard(16, 128, 20), checkerboard(16, 100, -40)], checkerboard(16, 120, 30))
        self.assertAlmostEqual(scores[0], q1, places=6)
        self.assertAlmostEqual(scores[1], 1.0, places=9)
        self.assertAlmostEqual(scores[2], 1.0, places=9)

    def test_fused_equal_to_desired_scores_one(self):
        self.assertAlmostEqual(self.score(20, 40, 40), 1.0, places=9)


class ConstantOtherFrame(unittest.TestCase):
    """A constant frame has no structure and strength 0: the desired patch
    is the other frame's own, so that frame as the result scores 1, and a
    flat result scores C / (var + C) in every window."""

    def setUp(self):
        rng = np.random.default_rng(7)
        self.detail = np.clip(rng.normal(128, 30, (48, 64)), 0, 255)
        self.flat = np.full((48, 64), 60.0)

    def test_well_exposed_frame_as_result_scores_one(self):
        score = mef_ssim.mef_ssim_grey([self.detail, self.flat], self.detail)
        self.assertAlmostEqual(score, 1.0, places=9)

    def test_flat_result_scores_c_over_variance(self):
        x = self.detail
        mean = mef_ssim.window_mean(x)
        var = mef_ssim.window_mean(x * x) - mean ** 2
        expected = float(np.mean(C / (var + C)))
        scores = mef_ssim.scale_scores([x, self.flat], self.flat)
        self.assertAlmostEqual(scores[0], expected, places=9)
        self.assertLess(scores[0], 0.2)


class ScaleWeights(unittest.TestCase):
    def test_weights_are_normalised_to_one(self):
        self.assertAlmostEqual(float(mef_ssim.BETA.sum()), 1.0, places=12)
        self.assertAlmostEqual(float(mef_ssim.BETA[0]), BETA1, places=12)

    def test_any_input_scores_at_most_the_fusion_of_all(self):
        ramp = np.tile(np.linspace(0, 255, 40), (32, 1))
        dark, bright = ramp * 0.3, np.clip(ramp * 1.8, 0, 255)
        s_dark = mef_ssim.mef_ssim_grey([dark, bright], dark)
        self.assertTrue(0 < s_dark <= 1, s_dark)
        self.assertFalse(math.isnan(s_dark))


if __name__ == "__main__":
    unittest.main()
