#!/usr/bin/python3
"""Draws docs/halo-free-lamp.png for the README: a detail of a lamp scene
of the shared brackets (Seq_72: a desk lamp against a wall) fused with
orvane's default (left) and with --halo-free (right), at twice the size.

Usage: bench/quality/make_figure.py [--build DIR] [--data DIR]
"""
import argparse
import glob
import os
import subprocess
import sys
import tempfile

import cv2
import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCENE = "Seq_72"
# The lamp's head and the wall around it, in the frames' pixels.
CROP = (510, 40, 420, 320)  # x, y, width, height
ZOOM = 2
LABEL_HEIGHT = 36


def fused(build, frames, options, path):
    subprocess.run([os.path.join(build, "orvane"), *options, "-o", path, *frames], check=True,
                   stdout=subprocess.DEVNULL)
    return cv2.imread(path)


def panel(image, text):
    x, y, w, h = CROP
    detail = cv2.resize(image[y:y + h, x:x + w], (w * ZOOM, h * ZOOM),
                        interpolation=cv2.INTER_NEAREST)
    label = np.full((LABEL_HEIGHT, detail.shape[1], 3), 255, np.uint8)
    cv2.putText(label, text, (10, 26), cv2.FONT_HERSHEY_SIMPLEX, 0.8, (0, 0, 0), 2, cv2.LINE_AA)
    return np.vstack([detail, label])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--data", default=os.path.join(ROOT, "..", "shared", "data"))
    args = parser.parse_args()
    frames = sorted(glob.glob(os.path.join(args.data, "brackets", SCENE, "*.jpg")))
    if not frames:
        print(f"make_figure: no frames of {SCENE} under {args.data}", file=sys.stderr)
        return 1
    with tempfile.TemporaryDirectory() as work:
        default = fused(args.build, frames, [], os.path.join(work, "default.tif"))
        halo_free = fused(args.build, frames, ["--halo-free"], os.path.join(work, "halo-free.tif"))
    gap = np.full((CROP[3] * ZOOM + LABEL_HEIGHT, 8, 3), 255, np.uint8)
    figure = np.hstack([panel(default, "default"), gap, panel(halo_free, "--halo-free")])
    out = os.path.join(ROOT, "docs", "halo-free-lamp.png")
    cv2.imwrite(out, figure)
    print(f"wrote {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
