#!/usr/bin/env python3
"""Times a closer look on a 20000 x 20000 tiled GeoTIFF, without and with overviews, without a
window: from the key to the new grid built (the part in view imported at the source's own
resolution, at most 1404 points a side, and loaded), and the way back to the level before,
which the cache holds.

bench/app's look_closer opens the file as `ulvaro FILE` does and looks closer from views
zoomed in by different amounts (about half to a third of the patch, 10000 to 6600 source cells
a side), so that no closer look finds its part in the cache.

    bench/look_closer.py BUILD_DIR [rounds]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile

from jacksboro import make_geotiff

GOAL_S = 0.5
SIDE = 20000



def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 9
    folder = tempfile.mkdtemp(prefix="ulvaro-look-closer-")
    try:
        make_geotiff(folder, SIDE, "plain.tif", ["TILED=YES"])
        shutil.copy(os.path.join(folder, "plain.tif"), os.path.join(folder, "overviews.tif"))
        subprocess.run(["gdaladdo", "-q", "-r", "average", "overviews.tif", "2", "4", "8", "16",
                        "32"], cwd=folder, check=True)
        program = os.path.join(folder, "look_closer")
        shutil.copy2(os.path.join(build, "bench", "app", "look_closer"), program)
        shutil.copy2(os.path.join(build, "ulvaro_import.so"), folder)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env["HOME"] = folder
        print("load average at the start: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        print("closer look on a %d x %d tiled GeoTIFF, no window, medians of %d:"
              % (SIDE, SIDE, rounds))
        for name in ("plain", "overviews"):
            env["XDG_CACHE_HOME"] = os.path.join(folder, "cache-" + name)
            done = subprocess.run([program, name + ".tif", str(rounds)], cwd=folder, env=env,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                  stderr=subprocess.PIPE, text=True)
            if done.returncode != 0:
                sys.exit("look_closer failed with %d:\n%s" % (done.returncode, done.stderr))
            closer = [float(l.split()[1]) for l in done.stderr.splitlines()
                      if l.startswith("closer ")]
            back = [float(l.split()[4]) for l in done.stderr.splitlines()
                    if l.startswith("closer ")]
            opened = [float(l.split()[1]) for l in done.stderr.splitlines()
                      if l.startswith("open ")][0]
            median = statistics.median(closer) / 1000
            print("  %-9s first open %6.0f ms; closer %6.1f ms (%.1f to %.1f), back %5.1f ms "
                  "(goal at most %.1f s: %s)"
                  % (name, opened, median * 1000, min(closer), max(closer),
                     statistics.median(back), GOAL_S, "met" if median <= GOAL_S else "NOT met"))
        print("load average at the end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
