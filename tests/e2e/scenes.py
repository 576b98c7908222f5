"""Small datasets and picture helpers shared by the window tests of the keys, screenshots,
markers and heads-up display."""

import array
import os
import subprocess
import sys
import time

from viewer import launch_text, settings_text, write_raw

GLOBE_COLS, GLOBE_ROWS = 144, 73
PATCH_COLS, PATCH_ROWS = 48, 40
# The clear colour as the settings file gives it and as it shows in the window.
BACKGROUND = (0.2, 0.2, 0.4)
BACKGROUND_PIXEL = (51, 51, 102)
# A user scale with no dark colour, so that only the marker marks are black.
BRIGHT_SCALE = [(0.4 + 0.05 * i, 0.9 - 0.05 * i, 0.5) for i in range(13)]


def shot_name(n):
    """The file name of the viewer's shot number n."""
    return "Ulvaro%04d.bmp" % n


def globe_height(c, r):
    """Bands every 30 degrees of longitude and 25 of latitude, 0 to 2100 m."""
    return (c // 12 % 3) * 700 + (r // 10 % 2) * 300


def read_i16(path):
    """A raw grid of signed 16-bit little-endian heights, as the viewer reads it."""
    heights = array.array("h")
    with open(path, "rb") as f:
        heights.frombytes(f.read())
    if sys.byteorder == "big":
        heights.byteswap()
    return heights


def write_globe(v, name="orb"):
    """A whole globe of 144 x 73 points. Its heights are in name + ".i16", which leaves
    name + ".raw" free for a texture map."""
    write_raw(v.path(name + ".i16"), GLOBE_COLS, GLOBE_ROWS, globe_height)
    with open(v.path(name + ".ini"), "w") as f:
        f.write("Globe -180 180 90 -90 0 0 0 0 0 0 0\n")
    with open(v.path("Ulvaro.tmp"), "w") as f:
        f.write(launch_text(name, v.dir + "/", 0, 1000, 2100, -32000, 20, GLOBE_COLS,
                            GLOBE_ROWS, 1, "i16"))


def write_patch(v, name="crater"):
    """A flat patch that rises from west to east, 0 to 1175 m."""
    write_raw(v.path(name + ".i16"), PATCH_COLS, PATCH_ROWS, lambda c, r: 25 * c + 5 * (r % 4))
    with open(v.path(name + ".ini"), "w") as f:
        f.write("Flat -10 10 10 -10 0 0 0 0 0 0 0\n")
    with open(v.path("Ulvaro.tmp"), "w") as f:
        f.write(launch_text(name, v.dir + "/", 0, 600, 1200, -32000, 2, PATCH_COLS, PATCH_ROWS,
                            0, "i16"))


def start(test, scene, frames=36, screenshots=True, hud=False, files=None,
          background=BACKGROUND, depth=24):
    """Starts the viewer on a scene (write_globe or write_patch) and waits until it draws.
    Unless hud is set the overlay is switched off, so that a still view gives a still picture."""
    v = test.viewer(None, settings=settings_text(BRIGHT_SCALE, background, frames),
                    screenshots=screenshots, files=files)
    scene(v)
    v.start(depth)
    v.wait_window()
    v.wait_stdout("Esc - Quit")
    if not hud:
        v.key("h")
    wait_for(lambda: drawn(v.capture()), timeout=20)
    return v


def drawn(image):
    """Whether the window shows a drawn frame rather than the blank of a new window: every scene
    puts terrain on its background, so a drawn frame holds more than one colour."""
    rgb = image[2]
    return rgb.count(rgb[:3]) * 3 != len(rgb)


def settled(v, wait=0.3, timeout=30):
    """A capture of the picture once it holds still: two captures wait seconds apart that agree.
    On a busy machine a frame can take longer than any fixed pause, and a capture in the middle
    of a change would be taken for the picture."""
    time.sleep(wait)
    last = v.capture()
    deadline = time.time() + timeout
    while time.time() < deadline:
        time.sleep(wait)
        now = v.capture()
        if now[2] == last[2]:
            return now
        last = now
    return last


def changed_pixels(a, b):
    if a[2] == b[2]:
        return 0
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])


def pixels_where(image, test, box=None):
    """How many pixels of image (inside box = (x0, y0, x1, y1), ends excluded) pass test."""
    width, height, rgb = image
    x0, y0, x1, y1 = box or (0, 0, width, height)
    count = 0
    for y in range(y0, y1):
        row = y * width * 3
        for x in range(x0, x1):
            i = row + 3 * x
            if test(rgb[i], rgb[i + 1], rgb[i + 2]):
                count += 1
    return count


def is_dark(r, g, b):
    return max(r, g, b) < 40


def is_white(r, g, b):
    return min(r, g, b) > 230


def around(x, y, radius):
    return (x - radius, y - radius, x + radius + 1, y + radius + 1)


def identify(path):
    """ImageMagick's reading of an image file: (width, height, format)."""
    out = subprocess.run(["identify", "-format", "%w %h %m", path], stdout=subprocess.PIPE,
                         stderr=subprocess.PIPE, text=True, check=True).stdout.split()
    return int(out[0]), int(out[1]), out[2]


def wait_for(condition, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.1)
    return False


def listing(folder):
    return sorted(os.listdir(folder))
