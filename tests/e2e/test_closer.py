"""A closer look and several files in one session of `ulvaro FILE`, as a user sees them: Enter
reads the part in view again at the source's own cells, and a profile there reads what GDAL
reads at the same places, a cell apart; Backspace gives back the picture from before; Page Down
shows the next file. The cache notices a changed tile of a VRT, keeps within its size and is
emptied by --clear-cache.
"""

import csv
import os
import shutil
import subprocess
import time
import unittest

from scenes import changed_pixels, settled, wait_for
from test_file_mode import UserViewerTest, make_jacksboro_tif, run

# Up presses from the start view (zoom -200) to -56: the window then shows about 27 of the
# patch's 100 units, some 1100 of the 4000 source cells a side, fewer than the grid holds.
ZOOM_STEPS = 36


def gdal_height(source, lng, lat):
    out = subprocess.run(["gdallocationinfo", "-valonly", "-wgs84", source, repr(lng), repr(lat)],
                         stdout=subprocess.PIPE, text=True, check=True).stdout
    return float(out.split()[0])


def pixel_size(source):
    out = subprocess.run(["gdalinfo", source], stdout=subprocess.PIPE, text=True,
                         check=True).stdout
    line = [l for l in out.splitlines() if l.startswith("Pixel Size")][0]
    x, y = line.split("(")[1].rstrip(")").split(",")
    return abs(float(x)), abs(float(y))


@unittest.skipUnless(shutil.which("gdalwarp") and shutil.which("gdallocationinfo"),
                     "GDAL's tools are needed")
class CloserTest(UserViewerTest):
    def loads(self):
        """How many datasets the viewer has loaded so far."""
        return self.v.stdout().count("\nDATASET DETAILS")

    def wait_loads(self, count):
        v = self.v
        self.assertTrue(wait_for(lambda: self.loads() >= count and "\nVertices" in
                                 v.stdout().rsplit("\nDATASET DETAILS", 1)[1], 120),
                        v.stdout()[-3000:] + v.stderr())
        time.sleep(0.5)

    def test_look_closer_reads_the_sources_own_cells_and_back_gives_the_picture_before(self):
        v = self.v
        make_jacksboro_tif(v.work)
        run(["gdalwarp", "-q", "-ts", "4000", "4000", "-r", "cubic", "jacksboro.tif",
             "big.tif"], v.work)
        source = os.path.join(v.work, "big.tif")
        v.start("big.tif")
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        self.assertIn("Grid       1404 x 1404 points, averaged from 4000 x 4000\n", v.stdout())
        v.key("h", *["Up"] * ZOOM_STEPS)
        before = settled(v, 1.0)

        v.key("Return")
        self.wait_loads(2)
        out = v.stdout()
        self.assertIn("\nCloser     longitude ", out)
        closer = out[out.index("\nCloser     "):]
        grid = [l for l in closer.splitlines() if l.startswith("Grid ")][0]
        cols, rows = [int(n) for n in grid.split()[1:4:2]]
        self.assertLess(max(cols, rows), 1404, grid)
        self.assertIn("points, read as the source stores them, not resampled", grid)

        # Two markers along a row, and their profile.
        v.click(2, 120, 320)
        v.click(2, 520, 300)
        v.key("p")
        v.wait_stdout("Profile written to ")
        path = v.stdout().split("Profile written to ")[1].split("\n")[0]
        with open(path) as f:
            samples = list(csv.DictReader(f))
        first, last = samples[0], samples[-1]
        for end in (first, last):
            lng, lat = float(end["longitude"]), float(end["latitude"])
            self.assertEqual(float(end["height_m"]), gdal_height(source, lng, lat), end)
        # A sample a cell of the source apart, not a cell of the 1404 grid's.
        width, height = pixel_size(source)
        cells = max(abs(float(last["longitude"]) - float(first["longitude"])) / width,
                    abs(float(last["latitude"]) - float(first["latitude"])) / height)
        self.assertGreater(cells, 300)
        self.assertLessEqual(abs(len(samples) - 1 - cells), 1.0, (len(samples), cells))

        v.key("BackSpace")
        self.wait_loads(3)
        self.assertIn("\nBack       to detail 1 of big.tif\n", v.stdout())
        after = settled(v, 1.0)
        self.assertEqual(changed_pixels(before, after), 0, "Backspace gives back another picture")
        self.assertIn("Cached     big.tif, imported before", v.stdout().split("\nBack ")[1])
        self.assertEqual(v.quit(), 0)

    def test_page_down_shows_the_next_file_and_page_up_the_one_before(self):
        v = self.v
        make_jacksboro_tif(v.work)
        for name, size in (("small.tif", ["201", "172"]), ("later.tif", ["100", "86"])):
            run(["gdal_translate", "-q", "-outsize", *size, "jacksboro.tif", name], v.work)
        v.start("jacksboro.tif", "small.tif", "later.tif")
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        v.key("Next")
        self.wait_loads(2)
        out = v.stdout()
        self.assertIn("\nFile       small.tif, 2 of 3\n", out)
        self.assertIn("\nMesh Size          201 x 172", out.split("\nFile ")[1])
        v.key("Prior")
        self.wait_loads(3)
        out = v.stdout().split("\nFile ")[2]
        self.assertTrue(out.startswith("      jacksboro.tif, 1 of 3\nCached     jacksboro.tif"),
                        out)
        self.assertIn("\nMesh Size          403 x 344", out)

        # A file spoilt since the start is passed over, round the list, with GDAL's word on it.
        with open(v.path("home/terrain/later.tif"), "w") as f:
            f.write("no longer a raster")
        v.key("Prior")
        self.wait_loads(4)
        out = v.stdout().split("\nFile ")
        self.assertTrue(out[3].startswith("      later.tif, 3 of 3\n"), out[3])
        self.assertTrue(out[4].startswith("      small.tif, 2 of 3\n"), out[4])
        self.assertIn("\nMesh Size          201 x 172", out[4])
        self.assertIn("cannot open later.tif as a raster", v.stderr())
        self.assertEqual(v.quit(), 0)

    def test_the_cache_sees_a_changed_tile_keeps_its_size_and_is_cleared(self):
        v = self.v
        make_jacksboro_tif(v.work)
        for name, window in (("west", ["0", "0", "200", "344"]),
                             ("east", ["200", "0", "203", "344"])):
            run(["gdal_translate", "-q", "-srcwin", *window, "jacksboro.tif", name + ".tif"],
                v.work)
        run(["gdalbuildvrt", "-q", "tiles.vrt", "west.tif", "east.tif"], v.work)

        def open_and_quit(*args, env=None):
            v.start(*args, env_extra=env)
            v.wait_window(timeout=240)
            v.wait_stdout("Esc - Quit", timeout=120)
            self.assertEqual(v.quit(), 0)
            return v.stdout()

        self.assertIn("Importing  tiles.vrt", open_and_quit("tiles.vrt"))
        self.assertIn("Cached     tiles.vrt", open_and_quit("tiles.vrt"))
        # A tile written again, nothing else touched.
        run(["gdal_translate", "-q", "-srcwin", "200", "0", "203", "344", "-scale", "0", "1000",
             "0", "2000", "jacksboro.tif", "east.tif"], v.work)
        self.assertIn("Importing  tiles.vrt", open_and_quit("tiles.vrt"))

        # Room for one import: the least recently opened goes, and the console says so.
        out = open_and_quit("jacksboro.tif", env={"ULVARO_CACHE_SIZE": "0.5"})
        self.assertIn("Cache      removed 1 import opened least recently (", out)
        self.assertIn("), to hold at most 0.5 MB\n", out)
        entries = [n for n in os.listdir(v.cache()) if n != "lock"]
        self.assertEqual(len(entries), 1, entries)

        # Emptied without a display; an empty cache clears again.
        for expected in ("Cleared    1 import (", "Cleared    0 imports ("):
            v.start("--clear-cache", display=False)
            self.assertEqual(v.wait_exit(), 0, v.stderr())
            self.assertIn(expected, v.stdout())
        self.assertEqual([n for n in os.listdir(v.cache()) if n != "lock"], [])


if __name__ == "__main__":
    unittest.main()
