"""Edge-preservation index Q_AB/F of a fused image (Xydeas and Petrovic,
"Objective image fusion performance measure", Electronics Letters 36(4),
2000), for two or more source images.

On grey images (0.2989 R + 0.5870 G + 0.1140 B), Sobel gradients give
every pixel a strength g = sqrt(sx^2 + sy^2) and an orientation
alpha = atan(sy / sx) (pi/2 where sx = 0 and sy != 0, 0 where both are 0).
For a source A and the fused F:
  G = g_F / g_A where g_A > g_F, else g_A / g_F (1 where both are 0),
  D = 1 - |alpha_A - alpha_F| / (pi / 2),
  Q_AF = Gamma_g / (1 + exp(k_g (G - s_g))) * Gamma_a / (1 + exp(k_a (D - s_a))),
and Q = sum over pixels and sources of Q_SF g_S^L / sum of g_S^L, with the
constants of the paper (L = 1).
"""
import math

import cv2
import numpy as np

GAMMA_G, KAPPA_G, SIGMA_G = 0.9994, -15.0, 0.5
GAMMA_A, KAPPA_A, SIGMA_A = 0.9879, -22.0, 0.8
L = 1.0


def grey(image):
    image = np.asarray(image, dtype=np.float64)
    if image.ndim == 2:
        return image
    b, g, r = image[..., 0], image[..., 1], image[..., 2]  # OpenCV order
    return 0.2989 * r + 0.5870 * g + 0.1140 * b


def gradients(image):
    """Sobel strength and orientation; borders replicated."""
    sx = cv2.Sobel(image, cv2.CV_64F, 1, 0, ksize=3, borderType=cv2.BORDER_REPLICATE)
    sy = cv2.Sobel(image, cv2.CV_64F, 0, 1, ksize=3, borderType=cv2.BORDER_REPLICATE)
    strength = np.sqrt(sx * sx + sy * sy)
    with np.errstate(divide="ignore", invalid="ignore"):
        alpha = np.where(sx != 0, np.arctan(sy / np.where(sx != 0, sx, 1.0)),
                         np.where(sy != 0, math.pi / 2, 0.0))
    return strength, alpha


def preservation(source, fused):
    """Q_SF per pixel and the source's weights g_S^L."""
    g_s, a_s = source
    g_f, a_f = fused
    with np.errstate(divide="ignore", invalid="ignore"):
        relative = np.where(g_s > g_f, g_f / np.where(g_s > 0, g_s, 1.0),
                            np.where(g_f > 0, g_s / np.where(g_f > 0, g_f, 1.0), 1.0))
    orientation = 1.0 - np.abs(a_s - a_f) / (math.pi / 2)
    q_g = GAMMA_G / (1.0 + np.exp(KAPPA_G * (relative - SIGMA_G)))
    q_a = GAMMA_A / (1.0 + np.exp(KAPPA_A * (orientation - SIGMA_A)))
    return q_g * q_a, g_s ** L


def qabf(sources, fused):
    """Q_AB/F of grey or colour arrays (sources: a list)."""
    f = gradients(grey(fused))
    total, weight = 0.0, 0.0
    for s in sources:
        q, w = preservation(gradients(grey(s)), f)
        total += float((q * w).sum())
        weight += float(w.sum())
    return total / weight if weight > 0 else 0.0


def read(path):
    image = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if image is None:
        raise IOError(f"cannot read {path}")
    if image.dtype == np.uint16:
        image = image.astype(np.float64) / 257.0
    if image.ndim == 3 and image.shape[2] == 4:
        image = image[..., :3]
    return image


def qabf_files(source_paths, fused_path):
    return qabf([read(p) for p in source_paths], read(fused_path))
