#!/usr/bin/env python3
"""Checks of the Q_AB/F implementation against cases worked by hand."""
import math
import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import qabf  # noqa: E402


def step(size, low, high):
    """A vertical step edge in the middle: Sobel sx = 4 (high - low) on the
    two columns beside it, sy = 0 everywhere, so orientation 0."""
    image = np.full((size, size), float(low))
    image[:, size // 2:] = high
    return image


def q_g(relative):
    return qabf.GAMMA_G / (1 + math.exp(qabf.KAPPA_G * (relative - qabf.SIGMA_G)))


def q_a(orientation):
    return qabf.GAMMA_A / (1 + math.exp(qabf.KAPPA_A * (orientation - qabf.SIGMA_A)))


class HandWorked(unittest.TestCase):
    """Source A a step, source B flat (no gradient: weight 0), so Q is the
    score of A's edge pixels alone."""

    def setUp(self):
        self.a = step(8, 50, 150)
        self.b = np.full((8, 8), 100.0)

    def test_fused_equal_to_the_sharp_source(self):
        # G = 1, D = 1: 0.9994 / (1 + e^-7.5) * 0.9879 / (1 + e^-4.4).
        expected = 0.9994 / (1 + math.exp(-7.5)) * 0.9879 / (1 + math.exp(-4.4))
        self.assertAlmostEqual(expected, 0.974797, places=5)
        self.assertAlmostEqual(qabf.qabf([self.a, self.b], self.a), expected, places=9)

    def test_fused_edge_at_half_strength(self):
        # G = 0.5: Q_g = 0.9994 / 2.
        fused = step(8, 75, 125)
        self.assertAlmostEqual(qabf.qabf([self.a, self.b], fused), 0.4997 * q_a(1.0), places=9)

    def test_fused_flat_loses_the_edge(self):
        # g_F = 0: G = 0, orientation 0 against 0 (D = 1).
        self.assertAlmostEqual(qabf.qabf([self.a, self.b], self.b), q_g(0.0) * q_a(1.0), places=9)
        self.assertLess(qabf.qabf([self.a, self.b], self.b), 0.001)

    def test_edge_turned_ninety_degrees(self):
        # A horizontal edge of the same strength: D = 0 where both have a
        # gradient (the centre, where the edges cross), G = 0 where only A
        # has one.
        fused = step(8, 50, 150).T
        g_a, _ = qabf.gradients(self.a)
        g_f, _ = qabf.gradients(fused)
        both = (g_a > 0) & (g_f > 0)
        only_a = (g_a > 0) & (g_f == 0)
        # Where both are edges here, their strengths differ (corners).
        q_both = sum(q_g(min(ga, gf) / max(ga, gf)) * q_a(0.0) * ga
                     for ga, gf in zip(g_a[both], g_f[both]))
        q_only = q_g(0.0) * q_a(1.0) * g_a[only_a].sum()
        expected = (q_both + q_only) / g_a.sum()
        self.assertAlmostEqual(qabf.qabf([self.a, self.b], fused), expected, places=9)
        self.assertLess(expected, 0.05)

    def test_two_sources_weigh_by_their_strength(self):
        # A step of 100 and a step of 50 in the same place; fused = A:
        # A scores G = 1, B (g_F > g_B) G = g_B / g_F = 0.5.
        b = step(8, 75, 125)
        full = q_g(1.0) * q_a(1.0)
        half = q_g(0.5) * q_a(1.0)
        expected = (full * 2 + half * 1) / 3  # weights 400 and 200 per pixel
        self.assertAlmostEqual(qabf.qabf([self.a, b], self.a), expected, places=9)


if __name__ == "__main__":
    unittest.main()
