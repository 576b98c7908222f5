"""Seeing and turning the body in a real window: the globe is drawn, a left drag turns it, a
slow release stops it and a release in the same tick as the last motion throws it."""

import time
import unittest

from viewer import ViewerTest, launch_text, pixel, settings_text, write_raw

COLS, ROWS = 144, 73
BACKGROUND = (255, 0, 255)


def changed_pixels(a, b):
    """How many pixels differ between two captures of the same window."""
    if a[2] == b[2]:
        return 0
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])


def globe(v):
    """A small whole globe whose colours change every 30 degrees of longitude, so that any
    turn about the vertical axis shows in the picture."""
    write_raw(v.path("orb.raw"), COLS, ROWS,
              lambda c, r: (c // 12 % 3) * 900 + (r // 10 % 2) * 300)
    with open(v.path("orb.ini"), "w") as f:
        f.write("Globe -180 180 90 -90 0 0 0 0 0 0 0\n")
    with open(v.path("Ulvaro.tmp"), "w") as f:
        f.write(launch_text("orb", v.dir + "/", 0, 1000, 2100, -32000, 20, COLS, ROWS, 1, "raw"))


class ViewTest(ViewerTest):
    def start_globe(self):
        v = self.viewer(None, settings=settings_text(background=(1, 0, 1)))
        globe(v)
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        # The overlay shows rates that change by the second; without it a still body gives a
        # still picture.
        v.key("h")
        time.sleep(0.5)
        return v

    def settled(self, v, wait=0.4):
        """A capture taken after the viewer has had time to draw a few frames."""
        time.sleep(wait)
        return v.capture()

    def assert_still(self, v):
        first = self.settled(v)
        second = self.settled(v)
        self.assertEqual(changed_pixels(first, second), 0, "the picture still moves")
        return first

    def slow_click(self, v, x, y):
        """A press and a release far apart: stops any spin."""
        v.xdotool("mousemove", "--window", v.window, x, y, "mousedown", 1)
        time.sleep(0.1)
        v.xdotool("mouseup", 1)

    def test_globe_appears_on_the_background(self):
        v = self.start_globe()
        image = self.assert_still(v)
        w, h = image[0], image[1]
        self.assertEqual((w, h), (640, 640))
        self.assertNotEqual(pixel(image, w // 2, h // 2), BACKGROUND)
        for x, y in ((2, 2), (w - 3, 2), (2, h - 3), (w - 3, h - 3)):
            self.assertEqual(pixel(image, x, y), BACKGROUND, (x, y))
        self.assertEqual(v.quit(), 0)

    def test_globe_of_cell_centres_is_closed_at_its_poles(self):
        """With exact bounds the rows stand at the cells' centres, half a row short of each
        pole; seen from above either pole the globe still shows no gap."""
        v = self.viewer(None, settings=settings_text(background=(1, 0, 1)))
        globe(v)
        with open(v.path("orb.ini"), "w") as f:
            f.write("Globe -180 180 90 -90 0 0 0 0 0 0 0\n"
                    "west=-180 east=180 north=90 south=-90\n")
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        v.key("h")
        for pole in ("F11", "F12"):
            v.key(pole)
            time.sleep(1.0)
            image = self.assert_still(v)
            gap = [(x, y) for y in range(280, 361) for x in range(280, 361)
                   if pixel(image, x, y) == BACKGROUND]
            self.assertEqual(gap, [], pole)
        self.assertEqual(v.quit(), 0)

    def test_left_drag_turns_and_a_slow_release_stops(self):
        v = self.start_globe()
        before = self.assert_still(v)
        v.xdotool("mousemove", "--window", v.window, 320, 320, "mousedown", 1)
        for x in range(330, 400, 10):
            v.xdotool("mousemove", "--window", v.window, x, 320)
            time.sleep(0.02)
        # Held still, the body keeps turning at the rate of the last motion.
        held = self.settled(v, 0.2)
        self.assertGreater(changed_pixels(held, self.settled(v, 0.2)), 0,
                           "a held drag stopped turning")
        v.xdotool("mouseup", 1)
        after = self.assert_still(v)
        self.assertGreater(changed_pixels(after, before), 0, "the drag did not turn the globe")
        self.assertEqual(pixel(after, 2, 2), BACKGROUND)
        self.assertEqual(v.quit(), 0)

    def test_release_in_the_same_tick_keeps_it_spinning(self):
        v = self.start_globe()
        # The tick is GLUT's millisecond clock, read as each event is handled, so a release
        # handled right after the motion almost always shares its tick; a try that missed the
        # tick shows a still globe and is made again.
        for attempt in range(5):
            self.slow_click(v, 320, 320)
            still = self.assert_still(v)
            v.xdotool("mousemove", "--window", v.window, 300, 320, "mousedown", 1,
                      "mousemove", "--window", v.window, 360, 320, "mouseup", 1)
            first = self.settled(v, 0.3)
            second = self.settled(v, 0.3)
            if first[2] != second[2]:
                break
        else:
            self.fail("no release in the same tick as its motion kept the globe turning")
        self.assertGreater(changed_pixels(second, still), 0)
        # A click later stops it.
        self.slow_click(v, 320, 320)
        self.assert_still(v)
        self.assertEqual(v.quit(), 0)

    def test_right_drag_turns_the_light_and_then_rests(self):
        v = self.start_globe()
        before = self.assert_still(v)
        v.xdotool("mousemove", "--window", v.window, 320, 320, "mousedown", 3)
        for x in range(330, 500, 10):
            v.xdotool("mousemove", "--window", v.window, x, 320)
            time.sleep(0.02)
        time.sleep(0.1)
        v.xdotool("mouseup", 3)
        after = self.assert_still(v)
        self.assertGreater(changed_pixels(after, before), 0, "the light did not move")
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
