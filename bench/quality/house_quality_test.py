#!/usr/bin/python3
"""The halo-free blend scores a higher MEF-SSIM than the default blend on
the house bracket (skipped, exit 77, when the shared photographs are absent).

Usage: house_quality_test.py ORVANE_PROGRAM SHARED_DATA_DIR
"""
import glob
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import mef_ssim  # noqa: E402

SKIP = 77


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    orvane, data = argv[1], argv[2]
    frames = sorted(glob.glob(os.path.join(data, "house", "*.jpg")))
    if not frames:
        print(f"skipped: no house bracket under {data}")
        return SKIP
    scores = {}
    with tempfile.TemporaryDirectory() as work:
        for name, options in (("default", []), ("halo-free", ["--halo-free"])):
            result = os.path.join(work, name + ".tif")
            subprocess.run([orvane, *options, "-o", result, *frames], check=True,
                           stdout=subprocess.DEVNULL, env=dict(os.environ, TMPDIR=work))
            scores[name] = mef_ssim.mef_ssim_files(result, frames)
    print(f"MEF-SSIM default {scores['default']:.4f}, halo-free {scores['halo-free']:.4f}")
    return 0 if scores["halo-free"] > scores["default"] else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
