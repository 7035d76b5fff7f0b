#!/usr/bin/python3
"""Focus stacking quality: Q_AB/F per focus pair, and sharpness, halo and
time on the pcb stack.

Usage: bench/focus_quality/run.py [--build DIR] [--data DIR] [--work DIR] [--skip-pcb]

Fuses every ../shared/data/focus-pairs/* pair with orvane's focus blend as
the window's Focus blend preset sent it before (-p 1 --wExposure 0
--wContrast 1 --wMode 1 -u 1 -t 0.1), the same with --focus-stack, and
enfuse --exposure-weight=0 --saturation-weight=0 --contrast-weight=1
--hard-mask; scores each with Q_AB/F (qabf.py) and prints a Markdown table.

On the pcb stack (7 frames, 2048 x 1536) it prints, per method, Q_AB/F over
all frames (edge preservation: sharpness), the halo measure of halo.py,
the wall time and its ratio to enfuse's, and the peak memory (maximum
resident set size).
"""
import argparse
import glob
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import halo  # noqa: E402
import qabf  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

FOCUS_BLEND = ["-p", "1", "--wExposure", "0", "--wContrast", "1", "--wMode", "1",
               "-u", "1", "-t", "0.1"]
METHODS = [
    ("orvane focus blend", FOCUS_BLEND),
    ("orvane --focus-stack", FOCUS_BLEND + ["--focus-stack"]),
    ("enfuse --hard-mask", ["--exposure-weight=0", "--saturation-weight=0",
                            "--contrast-weight=1", "--hard-mask"]),
]


def fuse(method, options, frames, result, build, work):
    """Writes the result; returns wall time (s) and peak resident memory (MB),
    the latter from /usr/bin/time (a forked child's own count starts with
    this script's memory)."""
    program = "enfuse" if method.startswith("enfuse") else os.path.join(build, "orvane")
    report = os.path.join(work, "time.txt")
    start = time.monotonic()
    subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report, program, *options, "-o", result,
                    *frames], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    seconds = time.monotonic() - start
    with open(report) as f:
        return seconds, int(f.read().split()[-1]) / 1024.0


def pairs(data):
    found = []
    for folder in sorted(glob.glob(os.path.join(data, "focus-pairs", "*"))):
        frames = sorted(glob.glob(os.path.join(folder, "*.tif")))
        if len(frames) == 2:
            found.append((os.path.basename(folder), frames))
    return found


def tag(method):
    return method.split()[0] + ("_new" if "focus-stack" in method else
                                "_hard" if "hard" in method else "_default")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build"))
    parser.add_argument("--data", default=os.path.join(ROOT, "..", "shared", "data"))
    parser.add_argument("--work", default="/tmp/orvane-focus-quality")
    parser.add_argument("--skip-pcb", action="store_true")
    args = parser.parse_args()
    os.makedirs(args.work, exist_ok=True)
    todo = pairs(args.data)
    if not todo:
        print(f"No focus pairs under {args.data}", file=sys.stderr)
        return 2

    names = [m for m, _ in METHODS]
    print("| pair | " + " | ".join(names) + " |")
    print("|---" * (len(names) + 1) + "|")
    totals = {m: [] for m in names}
    for name, frames in todo:
        row = []
        for method, options in METHODS:
            result = os.path.join(args.work, f"{name}_{tag(method)}.tif")
            fuse(method, options, frames, result, args.build, args.work)
            score = qabf.qabf_files(frames, result)
            totals[method].append(score)
            row.append(f"{score:.4f}")
        print(f"| {name} | " + " | ".join(row) + " |")
    print("| **mean** | " + " | ".join(f"**{sum(v) / len(v):.4f}**" for v in totals.values()) + " |")

    stack = sorted(glob.glob(os.path.join(args.data, "pcb", "*.jpg")))
    if args.skip_pcb or not stack:
        return 0
    print()
    print("| pcb (7 frames) | Q_AB/F | halo | time (s) | time / enfuse | peak memory (MB) |")
    print("|---|---|---|---|---|---|")
    rows = []
    for method, options in METHODS:
        result = os.path.join(args.work, f"pcb_{tag(method)}.tif")
        seconds, memory = fuse(method, options, stack, result, args.build, args.work)
        sources = [qabf.read(f) for f in stack]
        fused = qabf.read(result)
        rows.append((method, qabf.qabf(sources, fused), halo.halo(sources, fused), seconds, memory))
    enfuse_time = rows[-1][3]
    for method, score, glow, seconds, memory in rows:
        print(f"| {method} | {score:.4f} | {glow:.2f} | {seconds:.2f} | "
              f"{seconds / enfuse_time:.2f} | {memory:.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
