"""The demo globe in the real viewer, culled (by the cull table that make_cull wrote for it and
by each frame's view) and drawn whole (ULVARO_NO_CULL). From the same landmark views the two
windows show the same lit, coloured picture: at zooms in every band, out to where high ground
stands on the limb, at the relief the table was made for and at the lowest and highest
exaggeration, where the view alone trims the faces turned away. And with a colour of its own at
every grid point, the two show the same picture to the pixel at every view of a table of random
orientations, zooms and strip steps, where a viewer whose table leaves out a little more does
not."""

import os
import shutil
import time
import unittest

from scenes import changed_pixels, shot_name
from viewer import DEMO_DIR, ViewerTest, settings_text

# Landmark keys; Viking 1 (F4) and Pathfinder (F6) face the globe from about 90 and 100 degrees
# east of Olympus Mons, which then stands on the limb.
LANDMARKS = ("F1", "F4", "F7", "F10")
LIMB = ("F4", "F6")
# Each case: the exaggeration keys pressed first, then the zooms visited in turn (the Up key
# steps by 4 from the default -200) and the landmarks looked at from each. The table's own
# relief is seen in two cases, the closest band apart, so that the two run side by side.
CASES = {
    "table": ((), ((-200, LANDMARKS + ("F6",)), (-136, LANDMARKS), (-132, LANDMARKS))),
    "table, close": ((), ((-100, LANDMARKS), (-92, LANDMARKS))),
    "lowest": (("minus",) * 3, ((-200, LANDMARKS + ("F6",)), (-132, LANDMARKS),
                                (-92, LANDMARKS))),
    "highest": (("plus",) * 3, ((-200, LANDMARKS + ("F6",)), (-132, LANDMARKS + LIMB),
                                (-92, LANDMARKS))),
}

# The view table of the pixel comparison: each row a zoom, with the Up presses from -200 that
# reach it (4 a press), and a strip step. Every row is drawn at the TOUR_VIEWS orientations that
# the viewer's shot tour draws from TOUR_SEED (ULVARO_SHOT_TOUR, see ui/screenshots).
VIEW_TABLE = [(zoom, ups, step) for zoom, ups in ((-200, 0), (-132, 17), (-92, 27))
              for step in (1, 3)]
TOUR_SEED = "25"
TOUR_VIEWS = 8
# The positive control: every entry of the table leaves out this many more runs of six rows at
# each end of its strips, which must show in some view of every row.
WIDER_RUNS = 20
DEMO_POINTS = 1404 * 1404


def unique_texture():
    """A texture map of the demo globe in which point n is red, green, blue = n + 1 as a
    24-bit number: no two points, and no point and the black background, share a colour."""
    return b"".join((n + 1).to_bytes(3, "little") for n in range(DEMO_POINTS))


def widened(table, runs):
    return bytes(min(255, skip + runs) for skip in table)


def demo_table():
    with open(os.path.join(DEMO_DIR, "Mars.cul"), "rb") as f:
        return f.read()


class CullTableTest(ViewerTest):
    def demo_viewer(self, culled=True, table=None, settings=None, env=None, texture=None):
        """A started viewer whose own folder holds the demo globe, with the bytes of table as
        its cull table (the demo's own unless given) and of texture as its texture map, drawn
        whole unless culled. Quiet, so that a still view gives a still picture and the viewers
        do not crowd each other out."""
        if settings is None:
            with open(os.path.join(DEMO_DIR, "..", "Ulvaro.ini")) as f:
                settings = f.read()
        v = self.viewer(None, settings=settings.rstrip("\n") + "\nquiet\n")
        for name in ("MarsDemo.i16", "MarsDemo.ini"):
            shutil.copy(os.path.join(DEMO_DIR, name), v.path(name))
        with open(v.path("Mars.cul"), "wb") as f:
            f.write(table if table is not None else demo_table())
        if texture is not None:
            with open(v.path("MarsDemo.raw"), "wb") as f:
                f.write(texture)
        with open(os.path.join(DEMO_DIR, "globe.tmp")) as f:
            lines = f.read().split("\n")
        lines[1] = v.dir + "/"
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write("\n".join(lines))
        env = dict(env or {})
        if not culled:
            env["ULVARO_NO_CULL"] = "1"
        return v.start(env=env)

    def wait_ready(self, viewers, *keys):
        """Waits until each viewer draws, then switches the overlay off (it shows rates that
        change by the second) and presses the keys."""
        for v in viewers:
            v.wait_window()
            v.wait_stdout("Esc - Quit")
            v.key("h", *keys)
        for v in viewers:
            self.assertEqual(v.stderr(), "")

    def settled_pair(self, cut, whole, before):
        """Captures of both windows once each has left its picture in `before` and the two agree
        but for a stray pixel or so, and still do a second later. Frames of the full globe come
        slowly on a busy machine, so either viewer may lag the other for a while; a trim that
        cut a visible face would keep them apart until the deadline."""
        deadline = time.time() + 90
        pixels = None
        while time.time() < deadline:
            a, b = cut.capture(), whole.capture()
            pixels = changed_pixels(a, b)
            if a[2] != before[0][2] and b[2] != before[1][2] and pixels <= 8:
                time.sleep(1.0)
                if cut.capture()[2] == a[2] and whole.capture()[2] == b[2]:
                    return (a, b), pixels
            time.sleep(0.3)
        self.fail("the windows never agreed: %s pixels differ" % pixels)

    def compare(self, case):
        relief, zooms = CASES[case]
        cut = self.demo_viewer()
        whole = self.demo_viewer(culled=False)
        self.wait_ready((cut, whole), *relief)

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

    def test_same_picture_culled_and_whole_at_the_tables_relief_close_up(self):
        self.compare("table, close")

    def test_same_picture_culled_and_whole_at_the_lowest_exaggeration(self):
        self.compare("lowest")

    def test_same_picture_culled_and_whole_at_the_highest_exaggeration(self):
        self.compare("highest")

    def tour_shots(self, viewers, keys):
        """Presses the keys in each viewer, then starts a shot sequence, and returns the bytes
        of each one's shots of the tour views once all are written. A zoom key reaches the
        projection only at the end of the frame after it, so the first shot may still show the
        zoom before the keys; it is left out."""
        folders = [v.path("screenshots") for v in viewers]
        for v, folder in zip(viewers, folders):
            for name in os.listdir(folder):
                os.unlink(os.path.join(folder, name))
            v.key(*keys, "x")
        names = [shot_name(n) for n in range(2, TOUR_VIEWS + 2)]
        deadline = time.time() + 120
        while not all(os.path.exists(os.path.join(folder, names[-1])) for folder in folders):
            self.assertLess(time.time(), deadline, "the shot sequences never ended")
            time.sleep(0.2)
        shots = []
        for folder in folders:
            shots.append([])
            for name in names:
                with open(os.path.join(folder, name), "rb") as f:
                    shots[-1].append(f.read())
        return shots

    def test_own_colour_at_every_point_same_to_the_pixel(self):
        table = demo_table()
        settings = settings_text(background=(0, 0, 0), frames=TOUR_VIEWS + 1)
        tour = {"ULVARO_SHOT_TOUR": TOUR_SEED}
        texture = unique_texture()
        # Culled, whole, and culled with the widened table.
        viewers = [self.demo_viewer(culled, t, settings, tour, texture)
                   for culled, t in ((True, table), (False, table),
                                     (True, widened(table, WIDER_RUNS)))]
        # The texture map, unlit, and the strip step set by hand.
        self.wait_ready(viewers, "0", "l", "a")

        shown = []
        for zoom, ups, step in VIEW_TABLE:
            # From wherever the last row left it: the start zoom, then step 1, then the row's.
            keys = ["r", "Right", "Right"] + ["Left"] * (step - 1) + ["Up"] * ups
            cut_shots, whole_shots, wider_shots = self.tour_shots(viewers, keys)
            apart = []
            for n in range(TOUR_VIEWS):
                where = "zoom %d, step %d, view %d" % (zoom, step, n + 2)
                self.assertEqual(changed_bmp_pixels(cut_shots[n], whole_shots[n]), 0, where)
                apart.append(changed_bmp_pixels(wider_shots[n], whole_shots[n]))
            self.assertGreater(max(apart), 0, "a table %d runs wider shows nowhere at zoom %d, "
                               "step %d" % (WIDER_RUNS, zoom, step))
            shown.append("zoom %d step %d: %d of %d views, %d pixels"
                         % (zoom, step, sum(1 for a in apart if a), TOUR_VIEWS, sum(apart)))
        print("%d views the same culled and whole; a table %d runs wider shows in\n%s"
              % (len(VIEW_TABLE) * TOUR_VIEWS, WIDER_RUNS, "\n".join(shown)))
        for v in viewers:
            self.assertEqual(v.quit(), 0)


def changed_bmp_pixels(a, b):
    """Pixels that differ between two BMP files of the same size and layout."""
    if a == b:
        return 0
    return sum(1 for i in range(54, len(a), 3) if a[i:i + 3] != b[i:i + 3])


if __name__ == "__main__":
    unittest.main()
