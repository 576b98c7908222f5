"""Distance markers in a real window: middle clicks on the globe paint black plus marks where
they land, the next screenshot shows them, a third click removes them, a click on the
background places nothing, and the colour depth of the display does not matter."""

import math
import os
import time
import unittest

from scenes import (around, is_dark, pixels_where, settled, start, wait_for, write_globe)
from viewer import ViewerTest, read_bmp

# A background with red in it: read back as a colour it could pass for terrain, and a marker
# placed on it would show that the background counted.
TERRAIN_LIKE_BACKGROUND = (0.5, 0.1, 0.0)
# East of the view centre: the centre looks at the grid's first column, and the border
# columns on either side of that seam take no marker.
A, B, C = (400, 280), (470, 380), (390, 450)
NEAR = 16


class MarkerTest(ViewerTest):
    def start_flat_lit(self, **kwargs):
        """The globe in its bright user scale and unlit, so that only marks are dark."""
        v = start(self, write_globe, frames=1, background=TERRAIN_LIKE_BACKGROUND, **kwargs)
        v.key("9", "l")
        return v

    def assert_marks(self, image, marked, unmarked=()):
        for point in marked:
            self.assertGreater(pixels_where(image, is_dark, around(*point, NEAR)), 0,
                               "no mark at %s" % (point,))
        for point in unmarked:
            self.assertEqual(pixels_where(image, is_dark, around(*point, NEAR)), 0,
                             "a mark at %s" % (point,))

    def test_two_marks_then_a_clearing_click(self):
        v = self.start_flat_lit()
        before = settled(v)
        self.assert_marks(before, (), (A, B, C))

        v.click(2, *A)
        v.click(2, *B)
        marked = settled(v)
        self.assert_marks(marked, (A, B), (C,))
        # Nothing changes away from the two marks.
        width = marked[0]
        for i in range(0, len(marked[2]), 3):
            if marked[2][i:i + 3] != before[2][i:i + 3]:
                x, y = (i // 3) % width, (i // 3) // width
                self.assertLess(min(math.dist((x, y), A), math.dist((x, y), B)), 4 * NEAR,
                                "a change at %d, %d" % (x, y))

        v.key("x")
        shot = v.path(os.path.join("screenshots", "Ulvaro0001.bmp"))
        self.assertTrue(wait_for(lambda: os.path.exists(shot)))
        time.sleep(0.3)
        self.assert_marks(read_bmp(shot), (A, B), (C,))

        v.click(2, *C)
        self.assertEqual(settled(v), before, "the third click leaves marks behind")

        # The background is no point: the clicks after it are the first and second markers.
        v.click(2, 8, 8)
        v.click(2, *A)
        v.click(2, *C)
        self.assert_marks(settled(v), (A, C), (B,))
        self.assertEqual(v.quit(), 0)

    def test_markers_need_no_colour_depth(self):
        """The marker follows the pointer's ray, not a colour read back: a 16-bit display
        places marks as any other does, and says nothing about its depth."""
        v = self.start_flat_lit(depth=16)
        before = settled(v)
        self.assert_marks(before, (), (A, B))
        v.click(2, *A)
        v.click(2, *B)
        self.assert_marks(settled(v), (A, B), (C,))
        self.assertNotIn("color depth", v.stdout())
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
