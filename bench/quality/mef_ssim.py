#!/usr/bin/env python3
"""MEF-SSIM: structural quality of a multi-exposure fusion result.

After Ma, Zeng and Wang, "Perceptual quality assessment for multi-exposure
image fusion" (IEEE TIP 24(11), 2015). Every local patch of the inputs is
split into signal strength c_k (its standard deviation) and structure
s_k = (x_k - mean_k) / c_k. The desired patch has the largest strength of
the inputs and the structure sum_k w_k s_k / |sum_k w_k s_k| with
w_k = c_k^4. The local score is the SSIM structure-and-contrast term
(2 cov(x^, y) + C) / (var(x^) + var(y) + C) between the desired patch x^
and the fused patch y; a scale scores the mean of its local scores. Three
scales (each the 2x2 mean of the one before), combined as the product of
Q_j ** beta_j.

Choices made here:
- grey from 8-bit sRGB as 0.299 R + 0.587 G + 0.114 B, values 0..255;
- local statistics under an 11x11 Gaussian window, sigma 1.5, summing to 1,
  evaluated at every pixel with mirrored borders (no border pixel dropped,
  so small images and small coarse scales score as well);
- C = (0.03 * 255)^2;
- the first three weights of the five-scale SSIM (0.0448, 0.2856, 0.3001)
  divided by their sum, so that they add up to 1 and a perfect result
  scores 1.

The desired patch is never formed: with sigma_k the windowed standard
deviations and S the windowed covariances, var(x^) = c^2 and
cov(x^, y) = c^ * sum_k (w_k / c_k) cov(x_k, y) / |sum_k w_k s_k| with
|sum_k w_k s_k|^2 = sum_jk w_j w_k cov(x_j, x_k) / (c_j c_k).
"""
import sys

import cv2
import numpy as np

K = 0.03
C = (K * 255.0) ** 2
WINDOW = 11
SIGMA = 1.5
SCALE_WEIGHTS = np.array([0.0448, 0.2856, 0.3001])
BETA = SCALE_WEIGHTS / SCALE_WEIGHTS.sum()
STRENGTH_POWER = 4.0
# Below this windowed standard deviation a patch counts as flat: it has no
# structure to offer (a constant frame).
FLAT = 1e-6


def grey(image):
    """Grey values 0..255 (float64) of an 8-bit or 16-bit BGR or grey array."""
    a = image.astype(np.float64)
    if image.dtype == np.uint16:
        a /= 257.0
    if a.ndim == 3:
        b, g, r = a[..., 0], a[..., 1], a[..., 2]
        return 0.299 * r + 0.587 * g + 0.114 * b
    return a


def window_mean(a):
    """Gaussian-windowed mean at every pixel, mirrored borders."""
    return cv2.GaussianBlur(a, (WINDOW, WINDOW), SIGMA, borderType=cv2.BORDER_REFLECT_101)


def scale_score(inputs, fused):
    """Mean local score of one scale: inputs a list of 2-D arrays, fused 2-D."""
    means = [window_mean(x) for x in inputs]
    centred = [x - m for x, m in zip(inputs, means)]
    fused_mean = window_mean(fused)
    fused_var = np.maximum(window_mean(fused * fused) - fused_mean ** 2, 0.0)
    n = len(inputs)
    cov = [[None] * n for _ in range(n)]
    for j in range(n):
        for k in range(j, n):
            v = window_mean(inputs[j] * inputs[k]) - means[j] * means[k]
            cov[j][k] = cov[k][j] = v
    strength = [np.sqrt(np.maximum(cov[k][k], 0.0)) for k in range(n)]
    best = np.max(strength, axis=0)
    # w_k / c_k = c_k^(p-1); flat patches get weight 0.
    ratio = [np.where(s > FLAT, s ** (STRENGTH_POWER - 1.0), 0.0) for s in strength]
    norm2 = np.zeros_like(fused)
    for j in range(n):
        for k in range(n):
            norm2 += ratio[j] * ratio[k] * cov[j][k]
    cross = np.zeros_like(fused)
    for k in range(n):
        cross += ratio[k] * (window_mean(inputs[k] * fused) - means[k] * fused_mean)
    norm = np.sqrt(np.maximum(norm2, 0.0))
    safe = np.where(norm > 0, norm, 1.0)
    desired_cov = np.where(norm > 0, best * cross / safe, 0.0)
    desired_var = np.where(norm > 0, best ** 2, 0.0)
    local = (2.0 * desired_cov + C) / (desired_var + fused_var + C)
    del centred
    return float(local.mean())


def downscale(a):
    """2x2 mean, odd last row or column dropped."""
    h, w = a.shape[0] // 2 * 2, a.shape[1] // 2 * 2
    a = a[:h, :w]
    return 0.25 * (a[0::2, 0::2] + a[1::2, 0::2] + a[0::2, 1::2] + a[1::2, 1::2])


def scale_scores(inputs, fused):
    """Scores of the three scales of grey arrays (0..255)."""
    scores = []
    for j in range(len(BETA)):
        if j > 0:
            inputs = [downscale(x) for x in inputs]
            fused = downscale(fused)
        scores.append(scale_score(inputs, fused))
    return scores


def mef_ssim_grey(inputs, fused):
    """MEF-SSIM of grey arrays (0..255)."""
    scores = scale_scores(inputs, fused)
    return float(np.prod([max(q, 0.0) ** b for q, b in zip(scores, BETA)]))


def read(path):
    image = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if image is None:
        raise SystemExit(f"Cannot read {path}")
    if image.ndim == 3 and image.shape[2] == 4:
        image = image[..., :3]
    return image


def mef_ssim_files(fused_path, input_paths):
    inputs = [grey(read(p)) for p in input_paths]
    fused = grey(read(fused_path))
    for p, x in zip(input_paths, inputs):
        if x.shape != fused.shape:
            raise SystemExit(f"{p}: size {x.shape[1]}x{x.shape[0]} differs from the result's")
    return mef_ssim_grey(inputs, fused)


def main(argv):
    if len(argv) < 3:
        print("Usage: mef_ssim.py fused-image input-image...", file=sys.stderr)
        return 2
    print(f"{mef_ssim_files(argv[1], argv[2:]):.4f}")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
