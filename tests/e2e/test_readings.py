"""True readings in a real window: a dataset that declares NoData shows it in the NoData colour
and a marker on it reads "no data"; X right after start-up records a real turn; a launch file
with CR LF line ends loads."""

import os
import time
import unittest

from scenes import (BRIGHT_SCALE, changed_pixels, is_white, listing, pixels_where, settled,
                    wait_for, write_globe)
from viewer import ViewerTest, launch_text, read_bmp, settings_text, write_raw

NO_DATA_PIXEL = (255, 0, 128)
COLS, ROWS = 48, 40
NO_DATA = -9999
# The dataset is named after the text a marker on NoData shows, so that the label at the top
# left is drawn from the same string at the same scale as the marker's height.
NAME = "Height1: no data"
# Window rows of the first HUD line (y 1.14), and the columns of the label (x -1.2) and of the
# first marker's height (x -0.05); the marker's position (x -0.5) lies between them.
FIRST_LINE = (0, 32)
LABEL_COLUMNS = (0, 185)
HEIGHT_COLUMNS = (300, 640)
EAST, WEST = (400, 320), (240, 320)


def patch_height(c, r):
    """West half real ground, 100 m rising eastward; east half without data."""
    return NO_DATA if c >= COLS // 2 else 100 + 10 * c + r


def white_width(image, columns):
    """Width of the white strokes in the first HUD line between the given window columns."""
    width, _, rgb = image
    xs = [x for y in range(*FIRST_LINE) for x in range(*columns)
          if is_white(*rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])]
    return max(xs) - min(xs) + 1 if xs else 0


class ReadingsTest(ViewerTest):
    def test_no_data_shows_its_colour_and_reads_no_data(self):
        v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4), 36))
        write_raw(v.path(NAME + ".i16"), COLS, ROWS, patch_height)
        with open(v.path(NAME + ".ini"), "w") as f:
            f.write("Area 0 2 2 0 0 0 0 0 0 0 0\n"
                    "west=0.5 east=1.5 north=1.5 south=0.5 nodata=%d unit=metre\n" % NO_DATA)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch_text(NAME, v.dir + "/", 0, 300, 600, -32000, 2, COLS, ROWS, 0, "i16"))
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        out = v.stdout()
        # The range is that of the real ground only, and the exact area follows the details.
        self.assertIn("\nTopology(m)        100 -> 369"
                      "\nExact (N S E W)    1.500000 0.500000 1.500000 0.500000  Radius 3397.0 km"
                      "\n\nCALCULATING\n", out)
        self.assertEqual(v.stderr(), "")

        # The user scale, unlit, so colours show as they are stored.
        v.key("9", "l")
        image = settled(v)
        east = pixels_where(image, lambda *p: p == NO_DATA_PIXEL, (320, 0, 640, 640))
        west = pixels_where(image, lambda *p: p == NO_DATA_PIXEL, (0, 0, 320, 640))
        self.assertGreater(east, 1000, "the east half shows no NoData colour")
        self.assertEqual(west, 0, "real ground painted in the NoData colour")

        label = white_width(image, LABEL_COLUMNS)
        self.assertGreater(label, 50)
        v.click(2, *EAST)
        on_no_data = settled(v)
        self.assertLessEqual(abs(white_width(on_no_data, HEIGHT_COLUMNS) - label), 2,
                             "the marker does not read %r" % NAME)

        # A marker on real ground reads a height, a text of another width.
        v.click(2, *WEST)
        v.click(2, *WEST)
        v.click(2, *WEST)
        on_ground = settled(v)
        self.assertGreater(abs(white_width(on_ground, HEIGHT_COLUMNS) - label), 10)
        self.assertEqual(v.quit(), 0)

    def test_turn_right_after_start_up(self):
        v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4), 36))
        write_globe(v)
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        v.key("h", "x")
        folder = v.path("screenshots")
        names = ["Ulvaro%04d.bmp" % n for n in range(1, 37)]
        self.assertTrue(wait_for(lambda: set(names) <= set(listing(folder))), listing(folder))
        time.sleep(0.5)
        first, second, half = (read_bmp(os.path.join(folder, names[k])) for k in (0, 1, 17))
        self.assertGreater(changed_pixels(first, second), 0, "shots 1 and 2 are the same")
        self.assertGreater(changed_pixels(first, half), 0, "shots 1 and 18 are the same")
        self.assertEqual(v.quit(), 0)

    def test_crlf_launch_file_loads(self):
        v = self.viewer(None, settings=settings_text())
        write_raw(v.path("crater.raw"), COLS, ROWS, lambda c, r: -100 + 25 * c)
        with open(v.path("crater.ini"), "w") as f:
            f.write("Flat -10 10 10 -10 0 0 0 0 0 0 0\r\n")
        text = launch_text("crater", v.dir + "/", -100, 500, 1100, -32000, 2, COLS, ROWS, 0, "raw")
        with open(v.path("Ulvaro.tmp"), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode())
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        out = v.stdout()
        self.assertIn("Loading %s/crater.ini \n" % v.dir, out)
        self.assertIn("\nMesh Size          48 x 40\nArea (N S E W)     10 -10 10 -10"
                      "\nTopology(m)        -100 -> 1075\n\n", out)
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
