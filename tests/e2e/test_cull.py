"""The demo globe in the real viewer, once with the cull table that make_cull wrote for it and
once without one: from the same landmark views at a zoom in each band the two windows show the
same lit, coloured picture."""

import os
import shutil
import time
import unittest

from viewer import DEMO_DIR, ViewerTest

# Landmark keys, and the Up presses that take the default zoom of -200 into each band:
# none stays in the far band, 16 reach -136, 25 reach -100.
LANDMARKS = ("F1", "F4", "F7", "F10")
ZOOM_STEPS = (0, 16, 9)


def differing(a, b):
    if a[2] == b[2]:
        return 0
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])


class CullTableTest(ViewerTest):
    def demo_viewer(self, with_table):
        """A viewer whose own folder holds the demo globe, with or without its cull table."""
        with open(os.path.join(DEMO_DIR, "..", "Ulvaro.ini")) as f:
            settings = f.read()
        v = self.viewer(None, settings=settings, stdin="pipe")
        for name in ("MarsDemo.i16", "MarsDemo.ini") + (("Mars.cul",) if with_table else ()):
            shutil.copy(os.path.join(DEMO_DIR, name), v.path(name))
        with open(os.path.join(DEMO_DIR, "globe.tmp")) as f:
            lines = f.read().split("\n")
        lines[1] = v.dir + "/"
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write("\n".join(lines))
        return v

    def settled_pair(self, cut, whole, before):
        """Captures of both windows once each has left its picture in `before` and the two agree
        but for a stray pixel or so, and still do a second later. Frames of the full globe come
        slowly on a busy machine, so either viewer may lag the other for a while; a table that
        cut a visible face would keep them apart until the deadline."""
        deadline = time.time() + 90
        pixels = None
        while time.time() < deadline:
            a, b = cut.capture(), whole.capture()
            pixels = differing(a, b)
            if a[2] != before[0][2] and b[2] != before[1][2] and pixels <= 8:
                time.sleep(1.0)
                if cut.capture()[2] == a[2] and whole.capture()[2] == b[2]:
                    return (a, b), pixels
            time.sleep(0.3)
        self.fail("the windows never agreed: %s pixels differ" % pixels)

    def test_same_picture_with_and_without_the_table(self):
        cut = self.demo_viewer(True).start()
        whole = self.demo_viewer(False).start()
        # A missing cull table costs a key press while loading.
        deadline = time.time() + 60
        while "Cannot open file" not in whole.stderr() and time.time() < deadline:
            time.sleep(0.1)
        self.assertIn("\n<ERROR> Cannot open file - Press any key\n", whole.stderr())
        whole.press_console_key()
        for v in (cut, whole):
            v.wait_window()
            v.wait_stdout("Esc - Quit")
            # The overlay shows rates that change by the second.
            v.key("h")
        self.assertEqual(cut.stderr(), "")

        total = 0
        shown = (cut.capture(), whole.capture())
        for ups in ZOOM_STEPS:
            for v in (cut, whole):
                for _ in range(ups):
                    v.key("Up")
            for mark in LANDMARKS:
                for v in (cut, whole):
                    v.key(mark)
                # A strip drawn from a later first entry can round its shared edge with the
                # next strip a step differently, which shows as a stray pixel at most.
                shown, pixels = self.settled_pair(cut, whole, shown)
                total += pixels
        print("%d views, %d pixels differ in all" % (len(ZOOM_STEPS) * len(LANDMARKS), total))
        self.assertEqual(cut.quit(), 0)
        self.assertEqual(whole.quit(), 0)


if __name__ == "__main__":
    unittest.main()
