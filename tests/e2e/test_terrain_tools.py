"""Reading the terrain in a real window: the pointer readout over the body and not off it, the
profile between two markers on the HUD and in its CSV file, the reset key after a drag, the
exaggeration keys and the key overlay."""

import math
import os
import re
import time
import unittest

from scenes import (PATCH_COLS, PATCH_ROWS, changed_pixels, is_dark, is_white, pixels_where,
                    settled, start, wait_for, write_globe, write_patch)
from viewer import ViewerTest

# Window pixels of a 640 x 640 window.
POINTER_TEXT = (80, 605, 420, 640)  # the readout at (-0.9, -1.2), right of the bar's labels
PLOT = (405, 485, 636, 585)         # the profile plot's frame, bottom right
HELP_PANEL = (40, 200, 600, 420)    # the middle of the key overlay

# The patch of write_patch: 48 x 40 points over -10..10 degrees each way, heights 25 c + 5 (r % 4).
WEST, EAST, NORTH, SOUTH = -10.0, 10.0, 10.0, -10.0


def patch_height(c, r):
    return 25 * c + 5 * (r % 4)


def grid_point_near(x, y):
    """The patch's grid column and row drawn near window pixel (x, y): at the start view the
    patch's 100 units fill the window's 98 at the camera distance of 200."""
    across = ((x + 0.5) / 320.0 - 1.0) * 0.245 * 200.0
    up = (1.0 - (y + 0.5) / 320.0) * 0.245 * 200.0
    return (across / 100.0 + 0.5) * PATCH_COLS, (0.5 - up / 100.0) * PATCH_ROWS


def great_circle_km(lng1, lat1, lng2, lat2):
    """The great circle on the 3397 km radius of a description without a radius."""
    x1, y1, x2, y2 = (math.radians(v) for v in (lng1, lat1, lng2, lat2))
    a = math.sqrt(math.sin((y2 - y1) / 2) ** 2 +
                  math.cos(y1) * math.cos(y2) * math.sin((x2 - x1) / 2) ** 2)
    return math.asin(min(a, 1.0)) * 2 * 3397


def strokes(image, box):
    return pixels_where(image, is_white, box)


class TerrainToolsTest(ViewerTest):
    def assert_grid_row(self, row, pixel):
        """A CSV row that stands on the grid point under a marker's pixel, with its true height."""
        lng, lat, height = float(row[1]), float(row[2]), float(row[3])
        col = (lng - WEST) / (EAST - WEST) * PATCH_COLS
        line = (NORTH - lat) / (NORTH - SOUTH) * PATCH_ROWS
        self.assertAlmostEqual(col, round(col), places=4, msg="not on a grid column")
        self.assertAlmostEqual(line, round(line), places=4, msg="not on a grid row")
        near_col, near_row = grid_point_near(*pixel)
        self.assertLessEqual(abs(round(col) - near_col), 1.5, (row, pixel))
        self.assertLessEqual(abs(round(line) - near_row), 1.5, (row, pixel))
        self.assertEqual(height, patch_height(round(col), round(line)))

    def test_profile_plot_and_csv_between_two_markers(self):
        v = start(self, write_patch, hud=True)
        # A scale without white, so that only the overlay's strokes are.
        v.key("9", "p")
        v.wait_stdout("Profile needs two distance markers\n")
        self.assertEqual(strokes(settled(v), PLOT), 0, "no plot without markers")

        first, second = (150, 220), (470, 420)
        v.click(2, *first)
        v.click(2, *second)
        self.assertGreater(strokes(settled(v), PLOT), 0, "the plot of two markers")
        folder = v.path("screenshots")
        names = []
        for n in (1, 2):
            v.key("P")
            name = os.path.join(folder, "UlvaroProfile%04d.csv" % n)
            v.wait_stdout("Profile written to %s\n" % name)
            names.append(name)
        with open(names[0]) as f:
            text = f.read()
        with open(names[1]) as f:
            self.assertEqual(f.read(), text, "the next free number, the same profile")

        lines = text.splitlines()
        self.assertEqual(lines[0], "distance_km,longitude,latitude,height_m")
        rows = [line.split(",") for line in lines[1:]]
        self.assertGreater(len(rows), 10)
        self.assertEqual(float(rows[0][0]), 0.0)
        self.assert_grid_row(rows[0], first)
        self.assert_grid_row(rows[-1], second)
        distances = [float(row[0]) for row in rows]
        self.assertEqual(distances, sorted(distances))
        hud = great_circle_km(float(rows[0][1]), float(rows[0][2]), float(rows[-1][1]),
                              float(rows[-1][2]))
        self.assertAlmostEqual(distances[-1], hud, delta=0.001)
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)

    def test_no_pointer_readout_before_the_pointer_moves(self):
        """The window opens under the pointer, which has not moved: the readout waits for a
        position instead of reading the window's corner, here over the body."""
        v = start(self, write_globe, hud=True)
        # The window opened under the screen's middle, where the pointer rests; keys alone do
        # not move it. Close in until the body fills the window's corners too.
        v.xdotool("key", *["Up"] * 35, "9")
        self.assertEqual(strokes(settled(v, 0.6), POINTER_TEXT), 0, "a reading of no position")
        v.pointer(330, 300)
        self.assertGreater(strokes(settled(v), POINTER_TEXT), 0, "the pointer once it moves")
        self.assertEqual(v.quit(), 0)

    def test_pointer_readout_over_the_body_only(self):
        v = start(self, write_globe, hud=True)
        # Far enough that the window's corners show the background, in a scale without white.
        v.key(*["Down"] * 25, "9")
        self.assertGreater(strokes(settled(v), POINTER_TEXT), 0, "the pointer at the centre")
        v.pointer(3, 636)
        self.assertEqual(strokes(settled(v), POINTER_TEXT), 0, "over the background")
        v.pointer(330, 300)
        self.assertGreater(strokes(settled(v), POINTER_TEXT), 0, "back over the body")
        # Out of the window altogether (it stands at 192, 64 on the screen).
        v.xdotool("mousemove", 20, 20)
        self.assertEqual(strokes(settled(v), POINTER_TEXT), 0, "outside the window")
        v.key("h")
        self.assertEqual(strokes(settled(v), POINTER_TEXT), 0, "no HUD, no readout")
        v.key("h")
        self.assertGreater(strokes(settled(v), POINTER_TEXT), 0, "the markers' HUD mode")
        self.assertEqual(v.quit(), 0)

    def slow_drag(self, v, button, points):
        v.xdotool("mousemove", "--window", v.window, *points[0], "mousedown", button)
        for x, y in points[1:]:
            v.xdotool("mousemove", "--window", v.window, x, y)
            time.sleep(0.02)
        time.sleep(0.1)
        v.xdotool("mouseup", button)

    def test_reset_after_a_drag_and_a_zoom(self):
        v = start(self, write_globe)
        before = settled(v)
        self.slow_drag(v, 1, [(320, 320), (340, 300), (380, 280), (420, 260)])
        self.slow_drag(v, 3, [(320, 320), (360, 330), (420, 340)])
        v.key("Up", "Up")
        time.sleep(0.5)
        moved = settled(v)
        self.assertGreater(changed_pixels(moved, before), 1000)
        v.key("r")
        self.assertEqual(changed_pixels(settled(v), before), 0, "R gives the start picture")
        self.assertEqual(v.quit(), 0)

    def test_exaggeration_keys_change_the_picture_and_come_back(self):
        v = start(self, write_globe)
        before = settled(v)
        for presses, up in enumerate(("plus", "equal"), 1):
            v.key(up)
            self.assertTrue(wait_for(
                lambda: v.stdout().count("Vertical Exaggeration X50\n") == presses, 10))
            stronger = settled(v)
            self.assertGreater(changed_pixels(stronger, before), 0, up)
            v.key("minus")
            time.sleep(0.3)
            self.assertEqual(changed_pixels(settled(v), before), 0, "back at x20 after " + up)
        self.assertEqual(v.quit(), 0)

    def test_help_overlay_shows_and_hides(self):
        v = start(self, write_globe)
        before = settled(v)
        self.assertEqual(strokes(before, HELP_PANEL), 0)
        v.key("question")
        shown = settled(v)
        self.assertGreater(strokes(shown, HELP_PANEL), 500, "the key texts")
        self.assertGreater(pixels_where(shown, is_dark, HELP_PANEL), 50000, "their panel")
        v.key("question")
        self.assertEqual(changed_pixels(settled(v), before), 0, "the overlay leaves no trace")
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
