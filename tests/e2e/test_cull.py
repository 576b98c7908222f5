"""The demo globe in the real viewer, culled (by the cull table that make_cull wrote for it and
by each frame's view) and drawn whole (ULVARO_NO_CULL): from the same views the two windows
show the same lit, coloured picture. The views come from landmark keys at zooms in every band,
out to where high ground stands on the limb, at the relief the table was made for and at the
lowest and highest exaggeration, where the view alone trims the faces turned away."""

import os
import shutil
import time
import unittest

from viewer import DEMO_DIR, ViewerTest

# Landmark keys; Viking 1 (F4) and Pathfinder (F6) face the globe from about 90 and 100 degrees
# east of Olympus Mons, which then stands on the limb.
LANDMARKS = ("F1", "F4", "F7", "F10")
LIMB = ("F4", "F6")
# Each case: the exaggeration keys pressed first, then the zooms visited in turn (the Up key
# steps by 4 from the default -200) and the landmarks looked at from each.
CASES = {
    "table": ((), ((-200, LANDMARKS + ("F6",)), (-136, LANDMARKS), (-132, LANDMARKS),
                   (-100, LANDMARKS), (-92, LANDMARKS))),
    "lowest": (("minus",) * 3, ((-200, LANDMARKS + ("F6",)), (-132, LANDMARKS),
                                (-92, LANDMARKS))),
    "highest": (("plus",) * 3, ((-200, LANDMARKS + ("F6",)), (-132, LANDMARKS + LIMB),
                                (-92, LANDMARKS))),
}


def differing(a, b):
    if a[2] == b[2]:
        return 0
    return sum(1 for i in range(0, len(a[2]), 3) if a[2][i:i + 3] != b[2][i:i + 3])


class CullTableTest(ViewerTest):
    def demo_viewer(self, culled):
        """A viewer whose own folder holds the demo globe and its cull table; quiet, so that a
        still view gives a still picture and the two viewers do not crowd each other out."""
        with open(os.path.join(DEMO_DIR, "..", "Ulvaro.ini")) as f:
            settings = f.read().rstrip("\n") + "\nquiet\n"
        v = self.viewer(None, settings=settings)
        for name in ("MarsDemo.i16", "MarsDemo.ini", "Mars.cul"):
            shutil.copy(os.path.join(DEMO_DIR, name), v.path(name))
        with open(os.path.join(DEMO_DIR, "globe.tmp")) as f:
            lines = f.read().split("\n")
        lines[1] = v.dir + "/"
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write("\n".join(lines))
        return v.start(env=None if culled else {"ULVARO_NO_CULL": "1"})

    def settled_pair(self, cut, whole, before):
        """Captures of both windows once each has left its picture in `before` and the two agree
        but for a stray pixel or so, and still do a second later. Frames of the full globe come
        slowly on a busy machine, so either viewer may lag the other for a while; a trim that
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

    def compare(self, case):
        relief, zooms = CASES[case]
        cut = self.demo_viewer(True)
        whole = self.demo_viewer(False)
        for v in (cut, whole):
            v.wait_window()
            v.wait_stdout("Esc - Quit")
            # The overlay shows rates that change by the second.
            v.key("h", *relief)
        for v in (cut, whole):
            self.assertEqual(v.stderr(), "")

        total = views = 0
        zoom = -200
        shown = (cut.capture(), whole.capture())
        for target, landmarks in zooms:
            for v in (cut, whole):
                v.key(*(["Up"] * ((target - zoom) // 4)))
            zoom = target
            for mark in landmarks:
                for v in (cut, whole):
                    v.key(mark)
                # A strip drawn from a later first entry can round its shared edge with the
                # next strip a step differently, which shows as a stray pixel at most.
                shown, pixels = self.settled_pair(cut, whole, shown)
                total += pixels
                views += 1
        print("%s: %d views, %d pixels differ in all" % (case, views, total))
        self.assertEqual(cut.quit(), 0)
        self.assertEqual(whole.quit(), 0)

    def test_same_picture_culled_and_whole_at_the_tables_relief(self):
        self.compare("table")

    def test_same_picture_culled_and_whole_at_the_lowest_exaggeration(self):
        self.compare("lowest")

    def test_same_picture_culled_and_whole_at_the_highest_exaggeration(self):
        self.compare("highest")


if __name__ == "__main__":
    unittest.main()
