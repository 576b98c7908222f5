"""The heads-up display in a real window: which parts show in each mode, on a globe and on a
patch, and the texts that appear with a landmark label and with each marker. The figures
themselves are checked by the unit tests; here the overlay is found by its white strokes."""

import unittest

from scenes import (BACKGROUND_PIXEL, GLOBE_COLS, GLOBE_ROWS, around, is_white, pixels_where,
                    settled, start, write_globe, write_patch)
from viewer import ViewerTest

# Window pixels of a 640 x 640 window; the HUD spans -1.225 to 1.225 in both directions.
COLUMN = (0, 40, 150, 170)          # rates and modes, x -1.2, y 1.0 down to 0.6
CULL_ROW = (0, 88, 150, 104)        # "Cull:" at y 0.84, between the triangle rate and "Res:"
POSITION = (550, 0, 640, 75)        # "Lng:", "Lat:", "Alt:" at x 0.9
LABEL = (0, 0, 180, 35)             # the label at (-1.2, 1.14)
MARKER_ONE = (185, 0, 420, 45)      # first height and position, from x -0.5
MARKER_TWO = (424, 0, 550, 70)      # difference, distance and gradient at x 0.4
CROSS = around(320, 320, 12)
BAR = (10, 360, 24, 610)            # the colour bar, x -1.19 to -1.13


def strokes(image, box):
    return pixels_where(image, is_white, box)


def bar_shown(image):
    return pixels_where(image, lambda r, g, b: (r, g, b) != BACKGROUND_PIXEL, BAR) > 0


class HudTest(ViewerTest):
    def start_far_globe(self, **kwargs):
        """The globe far enough away that the overlay's corners lie on the background, in a
        scale without white."""
        v = start(self, write_globe, hud=True, **kwargs)
        v.key(*["Down"] * 25, "9")
        return v

    def test_modes_on_a_globe(self):
        v = self.start_far_globe()
        full = settled(v)
        for box in (COLUMN, CULL_ROW, POSITION, CROSS):
            self.assertGreater(strokes(full, box), 0, box)
        for box in (LABEL, MARKER_ONE, MARKER_TWO):
            self.assertEqual(strokes(full, box), 0, box)
        self.assertTrue(bar_shown(full))

        v.key("h")
        off = settled(v)
        self.assertEqual(strokes(off, (0, 0, 640, 640)), 0, "mode 0 draws no overlay")
        self.assertFalse(bar_shown(off))

        v.key("h")
        markers_only = settled(v)
        for box in (COLUMN, POSITION, CROSS):
            self.assertEqual(strokes(markers_only, box), 0, box)
        self.assertTrue(bar_shown(markers_only))

        v.key("h", "F1")
        labelled = settled(v)
        self.assertGreater(strokes(labelled, COLUMN), 0, "three presses return to mode 2")
        self.assertGreater(strokes(labelled, LABEL), 0, "the landmark's label")

        v.click(2, 400, 280)
        one = settled(v)
        self.assertGreater(strokes(one, MARKER_ONE), 0)
        self.assertEqual(strokes(one, MARKER_TWO), 0)
        v.click(2, 420, 360)
        self.assertGreater(strokes(settled(v), MARKER_TWO), 0)
        v.click(2, 420, 360)
        cleared = settled(v)
        self.assertEqual(strokes(cleared, MARKER_ONE) + strokes(cleared, MARKER_TWO), 0,
                         "the third click removes the readouts")
        self.assertEqual(v.quit(), 0)

    def test_no_colour_bar_over_the_texture(self):
        texture = bytes([200, 40, 40]) * (GLOBE_COLS * GLOBE_ROWS)
        v = self.start_far_globe(files={"orb.raw": texture})
        v.key("0")
        image = settled(v)
        self.assertFalse(bar_shown(image))
        self.assertGreater(strokes(image, COLUMN), 0)
        self.assertEqual(v.quit(), 0)

    def test_patch_has_no_globe_texts(self):
        v = start(self, write_patch, hud=True)
        v.key("9")
        image = settled(v)
        self.assertGreater(strokes(image, COLUMN), 0)
        self.assertGreater(strokes(image, LABEL), 0, "the dataset's name")
        for box in (CULL_ROW, POSITION, CROSS):
            self.assertEqual(strokes(image, box), 0, box)
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
