"""Finding one's way as on a map, in a real window: the wheel zooms as the keys do, Shift pans a
patch and R brings it back, the scale bar's label follows the zoom, the legend shows the NoData
colour only where there is NoData, and the profile's plot stays off the markers and is written
as a PNG beside its CSV."""

import os
import re
import subprocess
import time
import unittest

from scenes import (BRIGHT_SCALE, changed_pixels, identify, is_dark, is_white, pixels_where,
                    settled, start, write_patch)
from viewer import ViewerTest, launch_text, parse_ppm, settings_text, write_raw

BACKGROUND_PIXEL = (51, 51, 102)
NO_DATA_PIXEL = (255, 0, 128)
# Window pixels of a 640 x 640 window.
SCALE_LABEL = (380, 128, 640, 152)  # the scale bar's label, right, over the bar at y 0.64
SWATCH = (9, 331, 25, 343)          # the NoData swatch over the colour bar
SWATCH_LABEL = (26, 322, 110, 346)  # and its "no data"
PLOT_BOTTOM_RIGHT = (405, 485, 636, 585)
PLOT_RIGHT = (405, 180, 636, 300)
README = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "README.md")


def terrain_edges(image):
    """The first column and row of the window's middle row and column that show terrain."""
    width, height, rgb = image

    def at(x, y):
        i = (y * width + x) * 3
        return tuple(rgb[i:i + 3])

    left = next(x for x in range(width) if at(x, height // 2) != BACKGROUND_PIXEL)
    top = next(y for y in range(height) if at(width // 2, y) != BACKGROUND_PIXEL)
    return left, top


class MapTest(ViewerTest):
    def shift_drag(self, v, points):
        v.xdotool("mousemove", "--window", v.window, *points[0], "keydown", "shift",
                  "mousedown", 1)
        for x, y in points[1:]:
            v.xdotool("mousemove", "--window", v.window, x, y)
            time.sleep(0.02)
        time.sleep(0.1)
        v.xdotool("mouseup", 1, "keyup", "shift")

    def test_a_wheel_step_is_a_key_step(self):
        v = start(self, write_patch)
        before = settled(v)
        for key, button in (("Up", 4), ("Down", 5)):
            with self.subTest(key):
                v.key(key)
                by_key = settled(v)
                self.assertGreater(changed_pixels(by_key, before), 1000)
                v.key("r")
                self.assertEqual(changed_pixels(settled(v), before), 0)
                v.click(button, 320, 320)
                self.assertEqual(changed_pixels(settled(v), by_key), 0, "the key's picture")
                v.key("r")
        self.assertEqual(v.quit(), 0)

    def test_shift_drag_and_shift_arrows_pan_a_patch_and_r_brings_it_back(self):
        v = start(self, write_patch)
        start_picture = settled(v)
        # Far enough that the patch's edges show.
        v.xdotool("key", *["Down"] * 25)
        left, top = terrain_edges(settled(v))
        self.assertGreater(left, 100)

        # The grabbed point stays under the pointer: the patch moves as far as the pointer.
        self.shift_drag(v, [(320, 320), (350, 330), (390, 345), (420, 360)])
        dragged_left, dragged_top = terrain_edges(settled(v))
        self.assertLessEqual(abs(dragged_left - left - 100), 2, (left, dragged_left))
        self.assertLessEqual(abs(dragged_top - top - 40), 2, (top, dragged_top))

        # Looking a tenth of the window further right moves the ground 64 pixels left.
        v.key("shift+Right")
        stepped_left, stepped_top = terrain_edges(settled(v))
        self.assertLessEqual(abs(dragged_left - stepped_left - 64), 2)
        self.assertEqual(stepped_top, dragged_top)

        v.key("r")
        self.assertEqual(changed_pixels(settled(v), start_picture), 0, "R takes the pan back")
        self.assertEqual(v.quit(), 0)

    def test_the_scale_bars_label_follows_the_zoom(self):
        v = start(self, write_patch, hud=True)
        # A scale without white, so that only the HUD's strokes are.
        v.key("9")
        far = settled(v)
        far_label = pixels_where(far, is_white, SCALE_LABEL)
        self.assertGreater(far_label, 20, "the bar's label")
        # Half the camera distance: about half the ground per pixel, a length of another round
        # figure ("200km" to "100km").
        v.xdotool("key", *["Up"] * 25)
        near = settled(v)
        self.assertGreater(pixels_where(near, is_white, SCALE_LABEL), 20)
        self.assertNotEqual(crop(near, SCALE_LABEL), crop(far, SCALE_LABEL))
        v.key("h")
        self.assertEqual(pixels_where(settled(v), is_white, SCALE_LABEL), 0, "no HUD, no bar")
        self.assertEqual(v.quit(), 0)

    def test_the_no_data_swatch_shows_only_with_no_data(self):
        cols, rows, missing = 48, 40, -9999
        cases = (
            ("points without data", "nodata=%d" % missing, True),
            ("a NoData value no point holds", "nodata=-30000", False),
            ("no NoData value", "", False),
        )
        for what, nodata, swatch in cases:
            with self.subTest(what):
                v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4), 36))
                write_raw(v.path("holes.i16"), cols, rows,
                          lambda c, r: missing if c >= cols // 2 else 100 + 10 * c + r)
                with open(v.path("holes.ini"), "w") as f:
                    f.write("Area 0 2 2 0 0 0 0 0 0 0 0\n"
                            "west=0.5 east=1.5 north=1.5 south=0.5 %s unit=metre\n" % nodata)
                with open(v.path("Ulvaro.tmp"), "w") as f:
                    f.write(launch_text("holes", v.dir + "/", 0, 300, 600, -32000, 2, cols,
                                        rows, 0, "i16"))
                v.start()
                v.wait_window()
                v.wait_stdout("Esc - Quit")
                # Unlit, so that the swatch shows the colour as it is stored; a scale without
                # white.
                v.key("9", "l")
                image = settled(v)
                colour = pixels_where(image, lambda *p: p == NO_DATA_PIXEL, SWATCH)
                label = pixels_where(image, is_white, SWATCH_LABEL)
                if swatch:
                    self.assertGreater(colour, 100)
                    self.assertGreater(label, 10)
                else:
                    self.assertEqual(colour, 0)
                    self.assertEqual(label, 0)
                self.assertEqual(v.quit(), 0)

    def test_the_plot_leaves_the_markers_clear_and_p_writes_it_as_a_png(self):
        v = start(self, write_patch, hud=True)
        v.key("9")
        # The second marker where the plot would stand first, bottom right.
        second = (560, 540)
        v.click(2, 150, 220)
        v.click(2, *second)
        image = settled(v)
        self.assertEqual(pixels_where(image, is_white, PLOT_BOTTOM_RIGHT), 0)
        self.assertGreater(pixels_where(image, is_white, PLOT_RIGHT), 200, "the plot, right")
        x, y = second
        self.assertGreater(pixels_where(image, is_dark, (x - 8, y - 8, x + 9, y + 9)), 10,
                           "the marker in sight")

        v.key("P")
        folder = v.path("screenshots")
        csv = os.path.join(folder, "UlvaroProfile0001.csv")
        png = os.path.join(folder, "UlvaroProfile0001.png")
        v.wait_stdout("Profile written to %s\n" % csv)
        v.wait_stdout("Profile picture written to %s\n" % png)
        with open(README) as f:
            stated = re.search(r"`UlvaroProfileNNNN\.png` \((\d+) x (\d+) pixels", f.read())
        self.assertIsNotNone(stated, "the README states the picture's size")
        self.assertEqual(identify(png), (int(stated.group(1)), int(stated.group(2)), "PNG"))
        ppm = subprocess.run(["convert", png, "ppm:-"], stdout=subprocess.PIPE,
                             check=True).stdout
        picture = parse_ppm(ppm)
        self.assertGreater(pixels_where(picture, is_white), 500, "the curve and the labels")
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)


def crop(image, box):
    width, _, rgb = image
    x0, y0, x1, y1 = box
    return b"".join(rgb[(y * width + x0) * 3:(y * width + x1) * 3] for y in range(y0, y1))


if __name__ == "__main__":
    unittest.main()
