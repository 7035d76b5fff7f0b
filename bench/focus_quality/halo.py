"""Glow around sharp edges in a fused focus stack.

Per pixel, the frame that is sharpest around it is the one with the most
Sobel energy in a 9 x 9 window; the sharp composite takes every pixel from
that frame. Strong edges are the composite's top 5 % of Sobel strength.
The halo measure is the mean absolute grey difference (8-bit levels)
between the fused image and the composite over the band 3 to 10 pixels
from a strong edge: where the blurred frames' copies of an edge glow. It
is 0 for a result that takes every pixel from its sharpest frame.
"""
import cv2
import numpy as np

import qabf

WINDOW = 9
BAND = (3, 10)


def composite(sources):
    greys = [qabf.grey(s) for s in sources]
    energies = []
    for g in greys:
        strength, _ = qabf.gradients(g)
        energies.append(cv2.boxFilter(strength * strength, -1, (WINDOW, WINDOW)))
    sharpest = np.argmax(np.stack(energies), axis=0)
    return np.choose(sharpest, greys)


def edge_band(image):
    strength, _ = qabf.gradients(image)
    edges = strength >= np.percentile(strength, 95)
    distance = cv2.distanceTransform(np.where(edges, 0, 255).astype(np.uint8), cv2.DIST_L2, 3)
    return (distance >= BAND[0]) & (distance <= BAND[1])


def halo(sources, fused):
    sharp = composite(sources)
    band = edge_band(sharp)
    return float(np.abs(qabf.grey(fused) - sharp)[band].mean())


def worst_halo_window(sources, fused, size=96):
    """Top-left corner of the size x size window where fused glows most."""
    sharp = composite(sources)
    error = np.abs(qabf.grey(fused) - sharp) * edge_band(sharp)
    summed = cv2.boxFilter(error, -1, (size, size), normalize=False, anchor=(0, 0),
                           borderType=cv2.BORDER_CONSTANT)
    h, w = error.shape
    summed = summed[:h - size + 1, :w - size + 1]
    y, x = np.unravel_index(np.argmax(summed), summed.shape)
    return int(x), int(y)
