#!/usr/bin/env python3
"""Times a headless load of the 1404 x 1404 synthetic globe against GDAL on the same grid.

One load shades, colours and builds the geometry, so it is set against the sum of
`gdaldem hillshade` and `gdaldem color-relief` (Debian's gdal-bin) on the same heights, all as
whole processes, in turns, in one run. Prints the median wall time of each and the ratio.

    bench/load_vs_gdal.py BUILD_DIR/bench/mesh/load_globe [rounds]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

GOAL = 0.6

ENVI_HEADER = """ENVI
samples = 1404
lines = 1404
bands = 1
header offset = 0
file type = ENVI Standard
data type = 2
interleave = bsq
byte order = 0
"""

# Roughly the viewer's default scale over the globe's heights.
COLOUR_RELIEF = """-8000 0 0 96
-2000 0 96 192
0 32 160 64
4000 160 160 48
8000 140 90 40
12000 200 200 200
21000 255 255 255
"""


def timed(command, cwd):
    """Wall seconds of one run of command, and its standard error."""
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed with %d:\n%s" % (" ".join(command), done.returncode, done.stderr))
    return elapsed, done.stderr


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    program = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 11
    if shutil.which("gdaldem") is None:
        sys.exit("gdaldem is missing: apt-get install gdal-bin")

    folder = tempfile.mkdtemp(prefix="ulvaro-gdal-")
    try:
        # The program reads its launch file beside itself, so it runs from a copy in the folder.
        load = os.path.join(folder, "load_globe")
        shutil.copy2(program, load)
        subprocess.run([load, "--make", folder + "/"], check=True)
        with open(os.path.join(folder, "globe.hdr"), "w") as f:
            f.write(ENVI_HEADER)
        with open(os.path.join(folder, "relief.txt"), "w") as f:
            f.write(COLOUR_RELIEF)

        commands = {
            "ulvaro load": [load],
            "gdaldem hillshade": ["gdaldem", "hillshade", "-q", "globe.raw", "shade.tif"],
            "gdaldem color-relief": ["gdaldem", "color-relief", "-q", "globe.raw", "relief.txt",
                                     "colour.tif"],
        }
        times = {name: [] for name in commands}
        first_calls = []
        # One warm-up round puts every program and the grid in the page cache.
        for round_number in range(rounds + 1):
            for name, command in commands.items():
                seconds, err = timed(command, folder)
                if round_number == 0:
                    continue
                times[name].append(seconds)
                if name == "ulvaro load":
                    # The synthetic globe has no cull table, so the load warns before timing.
                    timing = [line for line in err.splitlines() if line.startswith("loadDataset")]
                    first_calls.append(float(timing[-1].split()[1]))

        medians = {name: statistics.median(values) * 1000 for name, values in times.items()}
        gdal = medians["gdaldem hillshade"] + medians["gdaldem color-relief"]
        ratio = medians["ulvaro load"] / gdal
        print("Whole processes on the 1404 x 1404 globe, medians of %d rounds:" % rounds)
        for name, ms in medians.items():
            print("  %-22s %8.1f ms" % (name, ms))
        print("  %-22s %8.1f ms" % ("gdaldem both", gdal))
        print("  loadDataset inside the load, first call of a fresh process: %.1f ms"
              % statistics.median(first_calls))
        print("ratio ulvaro / gdaldem: %.3f (goal at most %.1f: %s)"
              % (ratio, GOAL, "met" if ratio <= GOAL else "NOT met"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
