#!/usr/bin/env python3
"""The first open of `ulvaro FILE` against GDAL's own tools, and its peak memory against a
cached open's, on 5000 x 5000, 10000 x 10000 and 20000 x 20000 GeoTIFFs.

A first open (an import into an empty cache and the load, without a window, by bench/app's
file_open) is set against `gdal_translate -outsize 1404 1404 -r average` followed by `gdaldem
hillshade` on its result, all as whole processes, in turns, in one run. Peak memory is the
largest resident size of the process and of any it started (the import's own process), as
wait4 reports it, for a first open and a cached open of the same file; with Xvfb and xdotool
at hand also for the viewer itself in a window, opened and closed again after its first frames.

    bench/first_open.py BUILD_DIR [rounds] [sides...]
"""

import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

from jacksboro import make_geotiff

TIME_GOAL = 0.8
MEMORY_GOAL = 1.1
SIDES = (5000, 10000, 20000)



def run(command, cwd, env=None):
    """Wall seconds and peak resident kilobytes of command and whatever it started."""
    start = time.perf_counter()
    proc = subprocess.Popen(command, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(proc.pid, 0)
    elapsed = time.perf_counter() - start
    errors = proc.stderr.read().decode("latin-1")
    proc.stderr.close()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        sys.exit("%s failed with %d:\n%s" % (" ".join(command), proc.returncode, errors))
    return elapsed, usage.ru_maxrss


def start_display():
    """A private Xvfb and its display name, or None without one."""
    if not (shutil.which("Xvfb") and shutil.which("xdotool")):
        return None, None
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"], pass_fds=(write_fd,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as r:
        number = r.readline().strip()
    return xvfb, ":" + number


def windowed(viewer, source, folder, env):
    """Peak resident kilobytes of the viewer showing source in a window for its first frames."""
    out_path = os.path.join(folder, "viewer.out")
    with open(out_path, "wb") as out:
        proc = subprocess.Popen([viewer, source], cwd=folder, env=env, stdin=subprocess.DEVNULL,
                                stdout=out, stderr=subprocess.DEVNULL)
    deadline = time.time() + 120
    while time.time() < deadline:
        with open(out_path, "rb") as f:
            if b"Esc - Quit" in f.read():
                break
        time.sleep(0.05)
    time.sleep(1.0)
    window = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Ulvaro$"],
                            env=env, stdout=subprocess.PIPE, text=True).stdout.split()
    if window:
        subprocess.run(["xdotool", "mousemove", "--window", window[0], "320", "320"], env=env)
        subprocess.run(["xdotool", "key", "Escape"], env=env)
    _, status, usage = os.wait4(proc.pid, 0)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("the viewer failed on %s" % source)
    return usage.ru_maxrss


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    sides = [int(s) for s in sys.argv[3:]] or SIDES
    folder = tempfile.mkdtemp(prefix="ulvaro-first-open-")
    xvfb = None
    try:
        program = os.path.join(folder, "file_open")
        shutil.copy2(os.path.join(build, "bench", "app", "file_open"), program)
        shutil.copy2(os.path.join(build, "ulvaro_import.so"), folder)
        viewer = os.path.join(folder, "ulvaro")
        shutil.copy2(os.path.join(build, "ulvaro"), viewer)
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env["HOME"] = folder
        env["XDG_CONFIG_HOME"] = os.path.join(folder, "config")
        xvfb, display = start_display()
        print("load average at the start: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
        rows = []
        for side in sides:
            source = make_geotiff(folder, side, "dem%d.tif" % side)
            gdal, first, cached, first_kb, cached_kb = [], [], [], [], []
            # Round 0 warms the page cache and is not counted.
            for number in range(rounds + 1):
                translate, _ = run(["gdal_translate", "-q", "-outsize", "1404", "1404", "-r",
                                    "average", source, "grid.tif"], folder)
                shade, _ = run(["gdaldem", "hillshade", "-q", "grid.tif", "shade.tif"], folder)
                env["XDG_CACHE_HOME"] = os.path.join(folder, "cache%d" % number)
                seconds, kb = run([program, source], folder, env)
                again, again_kb = run([program, source], folder, env)
                shutil.rmtree(env["XDG_CACHE_HOME"])
                if number:
                    gdal.append(translate + shade)
                    first.append(seconds)
                    cached.append(again)
                    first_kb.append(kb)
                    cached_kb.append(again_kb)
            row = {"side": side, "gdal": statistics.median(gdal),
                   "first": statistics.median(first), "cached": statistics.median(cached),
                   "first_kb": statistics.median(first_kb),
                   "cached_kb": statistics.median(cached_kb)}
            if display:
                window_env = dict(env, DISPLAY=display,
                                  XDG_CACHE_HOME=os.path.join(folder, "window-cache"))
                row["window_first_kb"] = windowed(viewer, source, folder, window_env)
                row["window_cached_kb"] = windowed(viewer, source, folder, window_env)
                shutil.rmtree(window_env["XDG_CACHE_HOME"])
            rows.append(row)
            os.unlink(source)

        print("first open of `ulvaro FILE` (import and load, no window) against gdal_translate "
              "-r average + gdaldem hillshade, medians of %d rounds:" % rounds)
        for r in rows:
            ratio = r["first"] / r["gdal"]
            print("  %5d x %-5d  first %7.1f ms  cached %6.1f ms  gdal %7.1f ms  ratio %.2f "
                  "(goal at most %.1f: %s)"
                  % (r["side"], r["side"], r["first"] * 1000, r["cached"] * 1000,
                     r["gdal"] * 1000, ratio, TIME_GOAL, "met" if ratio <= TIME_GOAL else
                     "NOT met"))
        print("peak resident memory, the import's own process included:")
        for r in rows:
            kinds = [("no window", r["first_kb"], r["cached_kb"])]
            if "window_first_kb" in r:
                kinds.append(("in a window", r["window_first_kb"], r["window_cached_kb"]))
            for kind, first_kb, cached_kb in kinds:
                ratio = first_kb / cached_kb
                print("  %5d x %-5d  %-11s first %6.1f MB, cached %6.1f MB, ratio %.2f (goal "
                      "at most %.1f: %s)" % (r["side"], r["side"], kind, first_kb / 1024,
                                             cached_kb / 1024, ratio, MEMORY_GOAL,
                                             "met" if ratio <= MEMORY_GOAL else "NOT met"))
        print("load average at the end: %s" % " ".join(open("/proc/loadavg").read().split()[:3]))
    finally:
        if xvfb is not None:
            xvfb.terminate()
            xvfb.wait()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
