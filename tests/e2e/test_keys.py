"""The keys in a real window, pressed as a user presses them: each changes what the window
shows (or, past its limit, nothing), the console keys print their texts, full screen comes
back to the window it left, and the quit keys end the program with status 0."""

import time
import unittest

from scenes import (BACKGROUND_PIXEL, GLOBE_COLS, GLOBE_ROWS, changed_pixels, is_dark,
                    pixels_where, settled, start, wait_for, write_globe, write_patch)
from viewer import KEY_LIST, ViewerTest, pixel


def background_pixels(image):
    return pixels_where(image, lambda r, g, b: (r, g, b) == BACKGROUND_PIXEL)


def press(v, keys):
    """Presses one key (a key name) or a sequence of them."""
    v.key(*((keys,) if isinstance(keys, str) else keys))


class KeyTest(ViewerTest):
    def assert_changes(self, v, keys, base, message):
        press(v, keys)
        image = settled(v)
        self.assertGreater(changed_pixels(image, base), 0, message)
        return image

    def assert_back(self, v, keys, base, message):
        press(v, keys)
        self.assertEqual(changed_pixels(settled(v), base), 0, message)

    def test_colour_scales(self):
        v = start(self, write_patch)
        base = settled(v)
        seen = [base[2]]
        for key in "12356789":
            image = self.assert_changes(v, key, base, "scale key %s" % key)
            self.assertNotIn(image[2], seen, "scale key %s shows an earlier scale" % key)
            seen.append(image[2])
        self.assert_back(v, "4", base, "the start scale is the fourth")
        self.assertEqual(v.quit(), 0)

    def test_contours_lighting_and_specular(self):
        v = start(self, write_patch)
        v.key("9")
        base = settled(v)
        self.assertEqual(pixels_where(base, is_dark), 0)
        lines = self.assert_changes(v, "c", base, "contour lines")
        finer = self.assert_changes(v, "less", lines, "a finer contour interval")
        self.assertGreater(pixels_where(finer, is_dark), pixels_where(lines, is_dark))
        # 50 m is the finest interval: a further "<" changes nothing.
        v.key("less", "less")
        finest = settled(v)
        self.assert_back(v, "comma", finest, "halving below 50 m")
        self.assert_back(v, ("c", "greater", "greater", "greater"), base, "contours off")
        for key in "lds":
            self.assert_changes(v, key, base, "key %s" % key)
            self.assert_back(v, key, base, "key %s twice" % key)
        # Directional light only switches while lighting is on.
        v.key("l")
        unlit = settled(v)
        self.assert_back(v, "d", unlit, "directional light while unlit")
        self.assert_back(v, "l", base, "lighting back on")
        self.assertEqual(v.quit(), 0)

    def test_normal_factor_keys(self):
        v = start(self, write_patch)
        base = settled(v)
        self.assert_changes(v, ("bracketright", "bracketright"), base, "stronger normals")
        self.assert_back(v, ("bracketleft", "bracketleft"), base, "normals back at x2")
        v.key("bracketleft", "bracketleft")
        time.sleep(0.3)
        said = [line for line in v.stdout().split("\n") if "Lighting Normals" in line]
        self.assertEqual(said, ["Increasing Lighting Normals to X4.0",
                                "Increasing Lighting Normals to X8.0",
                                "Decreasing Lighting Normals to X4",
                                "Decreasing Lighting Normals to X2",
                                "Decreasing Lighting Normals to X1"])
        v.key("k")
        self.assertTrue(wait_for(lambda: v.stdout().count(KEY_LIST) == 2, 5))
        self.assertEqual(v.quit(), 0)

    def test_draw_modes(self):
        v = start(self, write_patch)
        base = settled(v)
        mesh = self.assert_changes(v, "m", base, "mesh mode")
        points = self.assert_changes(v, "m", mesh, "point mode")
        self.assertGreater(background_pixels(mesh), background_pixels(base),
                           "lines leave background between them")
        self.assertGreater(background_pixels(points), background_pixels(mesh),
                           "points leave more background than lines")
        self.assert_back(v, "m", base, "solid again")
        self.assertEqual(v.quit(), 0)

    def test_landmarks_zoom_and_resolution(self):
        v = start(self, write_globe)
        base = settled(v)
        jumped = self.assert_changes(v, "F8", base, "a landmark jump")
        self.assertEqual(pixel(jumped, 2, 2), BACKGROUND_PIXEL)
        self.assert_changes(v, "Up", jumped, "zoom in")
        self.assert_back(v, "Down", jumped, "zoom back out")
        # Zooming out stops at -300: 30 steps out and 25 in return to the start.
        v.key(*["Down"] * 30)
        far = settled(v)
        self.assertGreater(background_pixels(far), background_pixels(jumped))
        self.assert_back(v, ["Up"] * 25, jumped, "zoom limit")
        # While the resolution is automatic the arrows leave it alone.
        self.assert_back(v, ("Left", "Left"), jumped, "arrows with automatic resolution")
        coarse = self.assert_changes(v, ("a", "Left", "Left"), jumped, "a coarser mesh")
        self.assert_back(v, "Left", coarse, "coarser than the coarsest")
        self.assert_back(v, ("Right", "Right"), jumped, "back to the finest mesh")
        self.assertEqual(v.quit(), 0)

    def test_texture_key(self):
        texture = bytes([200, 40, 40]) * (GLOBE_COLS * GLOBE_ROWS)
        v = start(self, write_globe, files={"orb.raw": texture})
        base = settled(v)
        shown = self.assert_changes(v, "0", base, "the texture map")
        r, g, b = pixel(shown, 400, 320)
        self.assertGreater(r, 2 * g)
        self.assertGreater(r, 2 * b)
        self.assert_back(v, "4", base, "back to the height colours")
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)

    def test_function_keys_need_a_whole_globe(self):
        v = start(self, write_patch)
        base = settled(v)
        self.assert_back(v, ("F1", "F11"), base, "a landmark on a patch")
        # The keys after them arrive and act: the function keys were not lost on the way.
        self.assert_changes(v, "Up", base, "a zoom after the function keys")
        self.assertEqual(v.quit(), 0)

    def test_full_screen_returns_to_the_window_it_left(self):
        v = start(self, write_patch)
        self.assertEqual(v.geometry(), (192, 64, 640, 640))
        v.xdotool("windowmove", v.window, 100, 80, "windowsize", v.window, 500, 400)
        self.assertTrue(wait_for(lambda: v.geometry() == (100, 80, 500, 400), 5),
                        v.geometry())
        windowed = settled(v)
        v.key("f")
        # Where the full-screen window sits is GLUT's choice; it covers a screen's worth.
        self.assertTrue(wait_for(lambda: v.geometry()[2:] == (1280, 1024), 5), v.geometry())
        # A resize while in full screen is not the size to come back to.
        v.xdotool("windowsize", v.window, 900, 700)
        time.sleep(0.3)
        v.key("f")
        self.assertTrue(wait_for(lambda: v.geometry() == (100, 80, 500, 400), 5), v.geometry())
        self.assertEqual(changed_pixels(settled(v), windowed), 0)
        self.assertEqual(v.quit(), 0)

    def test_quit_keys(self):
        for key in ("Escape", "q", "Q"):
            with self.subTest(key=key):
                v = start(self, write_patch)
                v.key(key)
                self.assertEqual(v.wait_exit(), 0)
                self.assertTrue(v.stdout().endswith(KEY_LIST))


if __name__ == "__main__":
    unittest.main()
