"""Screenshots from a real window: a full turn writes one numbered BMP a frame and a list of
them, single shots number on, the files open in an independent reader and show what the
window showed."""

import os
import time
import unittest

from scenes import (changed_pixels, identify, listing, settled, shot_name, start, wait_for,
                    write_globe, write_patch)
from viewer import ViewerTest, read_bmp


class ScreenshotTest(ViewerTest):
    def test_full_turn(self):
        v = start(self, write_globe, frames=36)
        # A landmark jump gives the body an axis to turn about.
        v.key("F1")
        before = settled(v)
        v.key("x")
        folder = v.path("screenshots")
        names = [shot_name(n) for n in range(1, 37)]
        self.assertTrue(wait_for(lambda: set(names) <= set(listing(folder))), listing(folder))
        time.sleep(0.5)
        self.assertEqual(listing(folder), ["Ulvaro.lst"] + names, "a shot past the turn, or a "
                         "temporary file left behind")
        with open(os.path.join(folder, "Ulvaro.lst")) as f:
            self.assertEqual(f.read(), "".join(name + "\n" for name in names))
        # BMP3: ImageMagick's name for a bitmap with the 40-byte information header.
        for name in names:
            self.assertEqual(identify(os.path.join(folder, name)), (640, 640, "BMP3"), name)

        shots = [read_bmp(os.path.join(folder, name)) for name in names]
        self.assertEqual(shots[0], before, "the first shot shows the body before any turn step")
        for k in range(1, 36):
            self.assertGreater(changed_pixels(shots[k - 1], shots[k]), 0,
                               "shots %d and %d show the same view" % (k, k + 1))
        # The turn goes on after the sequence (a picture can repeat after a whole turn, so one
        # of several captures must differ), and no further shots appear.
        captures = []
        for _ in range(4):
            time.sleep(0.1)
            captures.append(v.capture()[2])
        self.assertGreater(len(set(captures)), 1)
        self.assertEqual(len(listing(folder)), 37)
        self.assertEqual(v.quit(), 0)

    def test_single_shots_number_on(self):
        v = start(self, write_patch, frames=1)
        folder = v.path("screenshots")
        for n in range(1, 4):
            v.key("x")
            self.assertTrue(wait_for(lambda: shot_name(n) in listing(folder)), listing(folder))
            time.sleep(0.3)
            self.assertEqual(listing(folder), ["Ulvaro.lst"] + [shot_name(k) for k in
                                                                range(1, n + 1)])
            with open(os.path.join(folder, "Ulvaro.lst")) as f:
                self.assertEqual(f.read(), shot_name(n) + "\n")
        # The shot is the picture in the window.
        self.assertEqual(read_bmp(os.path.join(folder, shot_name(3))), v.capture())
        self.assertEqual(v.quit(), 0)

    def test_odd_width_and_no_screenshots_folder(self):
        v = start(self, write_patch, frames=1, screenshots=False)
        v.xdotool("windowsize", v.window, 641, 480)
        self.assertTrue(wait_for(lambda: v.geometry()[2:] == (641, 480)))
        time.sleep(0.3)
        v.key("x")
        shot = v.path(shot_name(1))
        self.assertTrue(wait_for(lambda: os.path.exists(shot)))
        time.sleep(0.3)
        self.assertEqual(identify(shot), (641, 480, "BMP3"))
        # One padding byte a row; read_bmp checks the size in the header against the file.
        self.assertEqual(os.path.getsize(shot), 1924 * 480 + 54)
        self.assertEqual(read_bmp(shot), v.capture())
        with open(v.path("Ulvaro.lst")) as f:
            self.assertEqual(f.read(), shot_name(1) + "\n")
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
