#!/usr/bin/env python3
"""Times `ulvaro FILE` on a 5000 x 5000 GeoTIFF, as whole processes without a window.

A first open imports the file into an empty cache and loads it; a cached open finds the import
and loads it; the plain load reads the same dataset through a launch file beside the program, as
the viewer without a FILE does. The three run in turns, each round with a fresh cache. Also
timed, for the record: the plain load by bench/mesh's load_globe, the bare load sequence.

    bench/file_open.py BUILD_DIR [rounds]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from jacksboro import make_geotiff

FIRST_OPEN_GOAL_S = 1.5
CACHED_RATIO_GOAL = 1.2
SIDE = 5000



def timed(command, cwd, env):
    """Wall seconds of one run and the load's own figure from its standard error."""
    start = time.perf_counter()
    done = subprocess.run(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit("%s failed with %d:\n%s" % (" ".join(command), done.returncode, done.stderr))
    return elapsed, done.stdout, done.stderr


def make_source(folder):
    """The Jacksboro DEM resampled to 5000 x 5000 signed 16-bit points, as a GeoTIFF."""
    return make_geotiff(folder, SIDE, "big.tif")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 7
    folder = tempfile.mkdtemp(prefix="ulvaro-file-open-")
    try:
        source = make_source(folder)
        program = os.path.join(folder, "file_open")
        shutil.copy2(os.path.join(build, "bench", "app", "file_open"), program)
        shutil.copy2(os.path.join(build, "ulvaro_import.so"), folder)
        bare = os.path.join(folder, "load_globe")
        shutil.copy2(os.path.join(build, "bench", "mesh", "load_globe"), bare)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env["HOME"] = folder
        env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")

        times = {"first open": [], "cached open": [], "plain load": [], "load_globe": []}
        inside = {name: [] for name in times}
        # Round 0 warms the page cache and is not counted.
        for round_number in range(rounds + 1):
            env["XDG_CACHE_HOME"] = os.path.join(folder, "cache%d" % round_number)
            runs = [("first open", [program, source]), ("cached open", [program, source])]
            for name, command in runs:
                seconds, out, err = timed(command, folder, env)
                if round_number:
                    times[name].append(seconds)
                    inside[name].append(float(err.split("open ")[-1].split()[0]))
            # The cached import's launch file beside the program, naming the dataset's folder in
            # full: the viewer's plain start.
            entry = [line for line in out.splitlines() if line.startswith("Cached")][0]
            data = os.path.join(entry.rsplit(" ", 1)[1], "big") + "/"
            with open(os.path.join(data, "big.tmp")) as f:
                lines = f.read().split("\n")
            lines[1] = data
            with open(os.path.join(folder, "Ulvaro.tmp"), "w") as f:
                f.write("\n".join(lines))
            shutil.copy(os.path.join(folder, "config", "ulvaro", "Ulvaro.ini"), folder)
            for name, command in [("plain load", [program]), ("load_globe", [bare])]:
                seconds, out, err = timed(command, folder, env)
                if round_number:
                    times[name].append(seconds)
                    mark = "open " if name == "plain load" else "loadDataset "
                    inside[name].append(float(err.split(mark)[-1].split()[0]))

        medians = {name: statistics.median(v) * 1000 for name, v in times.items()}
        within = {name: statistics.median(v) for name, v in inside.items()}
        print("%d x %d GeoTIFF (%s), whole processes, medians of %d rounds:"
              % (SIDE, SIDE, os.path.basename(source), rounds))
        for name in times:
            print("  %-16s %8.1f ms   (inside main: %7.1f ms)" % (name, medians[name],
                                                                  within[name]))
        first = medians["first open"] / 1000
        ratio = medians["cached open"] / medians["plain load"]
        print("first open: %.2f s (goal at most %.1f s: %s)"
              % (first, FIRST_OPEN_GOAL_S, "met" if first <= FIRST_OPEN_GOAL_S else "NOT met"))
        print("cached open / plain load: %.3f (goal at most %.1f: %s)"
              % (ratio, CACHED_RATIO_GOAL, "met" if ratio <= CACHED_RATIO_GOAL else "NOT met"))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
