#!/usr/bin/python3
"""Picture quality of exposure blends: MEF-SSIM per scene and its mean.

Usage: bench/quality/run.py [--build DIR] [--data DIR] [--work DIR] [--only NAME]

Fuses ../shared/data/house and every ../shared/data/brackets/* scene with
orvane's default, orvane --halo-free (what a fresh front-end configuration
sends), orvane -l 9 -z 1 (the most levels the command line allows, colour
exposure weights), enfuse's default and OpenCV's MergeMertens, scores each
result with MEF-SSIM (mef_ssim.py) and prints a Markdown table.

Beside the score (structure on grey only, blind to brightness and colour)
it guards what the halo-free blend must keep from the default: mean
luminance within 5 %, the mean hue of well-saturated regions within
2 degrees, and no added clipping (pixels at 0 or 255 in any channel).
Exits 1 when a guard fails.
"""
import argparse
import glob
import math
import os
import subprocess
import sys
import time

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mef_ssim  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

METHODS = [
    ("orvane", []),
    ("orvane --halo-free", ["--halo-free"]),
    ("orvane -l 9 -z 1", ["-l", "9", "-z", "1"]),
    ("enfuse", None),
    ("MergeMertens", None),
]


def scenes(data):
    found = []
    house = os.path.join(data, "house")
    if os.path.isdir(house):
        found.append(("house", sorted(glob.glob(os.path.join(house, "*.jpg")))))
    for folder in sorted(glob.glob(os.path.join(data, "brackets", "*"))):
        frames = sorted(glob.glob(os.path.join(folder, "*.jpg")))
        if frames:
            found.append((os.path.basename(folder), frames))
    return found


def fuse(method, options, frames, result, build):
    """Writes the result of one method; returns its wall time in seconds."""
    start = time.monotonic()
    if method.startswith("orvane"):
        cmd = [os.path.join(build, "orvane"), *options, "-o", result, *frames]
        subprocess.run(cmd, check=True, stdout=subprocess.DEVNULL)
    elif method == "enfuse":
        subprocess.run(["enfuse", "-o", result, *frames], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    else:
        fused = cv2.createMergeMertens().process([cv2.imread(f) for f in frames])
        cv2.imwrite(result, np.clip(fused * 255.0 + 0.5, 0, 255).astype(np.uint8))
    return time.monotonic() - start


def read8(path):
    image = mef_ssim.read(path)
    if image.dtype == np.uint16:
        image = (image.astype(np.float64) / 257.0 + 0.5).astype(np.uint8)
    return image


def mean_luminance(image):
    return float(mef_ssim.grey(image).mean())


def saturated_region(image):
    """Pixels of clear colour, neither dark nor near white."""
    hsv = cv2.cvtColor(image, cv2.COLOR_BGR2HSV_FULL)
    s, v = hsv[..., 1], hsv[..., 2]
    return (s >= 90) & (v >= 40) & (v <= 240)


def mean_hue(image, region):
    """Circular mean hue angle (degrees) of the region, weighted by chroma."""
    a = image.astype(np.float64)[region]
    b, g, r = a[:, 0], a[:, 1], a[:, 2]
    # Opponent axes of the hue circle.
    x = r - 0.5 * (g + b)
    y = math.sqrt(3) / 2 * (g - b)
    return math.degrees(math.atan2(y.sum(), x.sum()))


def clipped_fraction(image):
    return float(((image.max(axis=2) >= 255) | (image.min(axis=2) <= 0)).mean())


def hue_difference(a, b):
    d = (a - b + 180.0) % 360.0 - 180.0
    return abs(d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--data", default=os.path.join(ROOT, "..", "shared", "data"))
    parser.add_argument("--work", default="/tmp/orvane-quality")
    parser.add_argument("--only", help="one scene (house, Seq_11, ...)")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    todo = [s for s in scenes(args.data) if args.only in (None, s[0])]
    if not todo:
        print(f"No scenes under {args.data}", file=sys.stderr)
        return 2

    names = [m for m, _ in METHODS]
    print("| scene | " + " | ".join(names) + " | luminance | hue shift | clipping added |")
    print("|---" * (len(names) + 4) + "|")
    totals = {m: [] for m in names}
    times = {m: 0.0 for m in names}
    failures = []
    for scene, frames in todo:
        scores, results = {}, {}
        for method, options in METHODS:
            ext = "png" if method == "MergeMertens" else "tif"
            tag = method.replace(" ", "").replace("-", "_")
            result = os.path.join(args.work, f"{scene}_{tag}.{ext}")
            times[method] += fuse(method, options, frames, result, args.build)
            scores[method] = mef_ssim.mef_ssim_files(result, frames)
            totals[method].append(scores[method])
            results[method] = read8(result)[..., :3]
        base, halo = results["orvane"], results["orvane --halo-free"]
        lum = mean_luminance(halo) / mean_luminance(base) - 1.0
        region = saturated_region(base)
        hue = hue_difference(mean_hue(halo, region), mean_hue(base, region)) if region.mean() > 0.001 else 0.0
        clip = clipped_fraction(halo) - clipped_fraction(base)
        if abs(lum) > 0.05:
            failures.append(f"{scene}: mean luminance {lum:+.1%} of the default's")
        if hue > 2.0:
            failures.append(f"{scene}: hue of saturated regions moved {hue:.2f} degrees")
        if clip > 0.001:
            failures.append(f"{scene}: {clip:.2%} more pixels clipped")
        best = max(scores.values())
        cells = [f"**{scores[m]:.4f}**" if scores[m] == best else f"{scores[m]:.4f}" for m in names]
        print(f"| {scene} | " + " | ".join(cells) +
              f" | {lum:+.1%} | {hue:.2f} deg | {clip:+.2%} |", flush=True)
    means = [float(np.mean(totals[m])) for m in names]
    print("| **mean** | " + " | ".join(f"**{v:.4f}**" for v in means) + " | | | |")
    print("| time (s, all scenes) | " + " | ".join(f"{times[m]:.1f}" for m in names) + " | | | |")
    for f in failures:
        print("Guard failed: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
