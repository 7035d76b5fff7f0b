#!/usr/bin/python3
"""Crop figure of the worst glow on the pcb stack: the window where the
default focus blend glows most (halo.py), cut from the default result,
the --focus-stack result and enfuse --hard-mask's, enlarged 3 times side
by side with a caption each.

Usage: bench/focus_quality/make_figure.py [--data DIR] [--work DIR] [--out PNG]
Run run.py first (it leaves the pcb results in the work folder).
"""
import argparse
import glob
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import halo  # noqa: E402
import qabf  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PANELS = [("default focus blend", "pcb_orvane_default.tif"),
          ("--focus-stack", "pcb_orvane_new.tif"),
          ("enfuse --hard-mask", "pcb_enfuse_hard.tif")]
SIZE, ZOOM = 96, 3


def eight_bit(image):
    return np.clip(image + 0.5, 0, 255).astype(np.uint8)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--data", default=os.path.join(ROOT, "..", "shared", "data"))
    parser.add_argument("--work", default="/tmp/orvane-focus-quality")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "focus-stack-pcb.png"))
    args = parser.parse_args()
    sources = [qabf.read(f) for f in sorted(glob.glob(os.path.join(args.data, "pcb", "*.jpg")))]
    images = [qabf.read(os.path.join(args.work, name)) for _, name in PANELS]
    x, y = halo.worst_halo_window(sources, images[0], SIZE)
    tiles = []
    for (caption, _), image in zip(PANELS, images):
        crop = eight_bit(image[y:y + SIZE, x:x + SIZE])
        tile = cv2.resize(crop, (SIZE * ZOOM, SIZE * ZOOM), interpolation=cv2.INTER_NEAREST)
        band = np.full((28, tile.shape[1], 3), 255, np.uint8)
        cv2.putText(band, caption, (6, 20), cv2.FONT_HERSHEY_SIMPLEX, 0.55, (0, 0, 0), 1, cv2.LINE_AA)
        tiles.append(np.vstack([band, tile]))
        tiles.append(np.full((tiles[-1].shape[0], 6, 3), 255, np.uint8))
    cv2.imwrite(args.out, np.hstack(tiles[:-1]))
    print(f"window at ({x}, {y}), {SIZE} x {SIZE} pixels: {args.out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
