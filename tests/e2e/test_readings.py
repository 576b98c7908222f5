"""True readings in a real window: a dataset that declares NoData shows it in the NoData colour
and a marker on it reads "no data"; X right after start-up records a real turn; a launch file
with CR LF line ends loads; and on GeoTIFFs that GDAL makes from the Jacksboro DEM, a marker
lands on the cell under the pointer and every reading is GDAL's."""

import array
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from scenes import (BRIGHT_SCALE, changed_pixels, is_dark, is_white, listing, pixels_where,
                    read_i16, settled, wait_for, write_globe)
from viewer import EXE, ViewerTest, launch_text, read_bmp, settings_text, write_raw

NO_DATA_PIXEL = (255, 0, 128)
COLS, ROWS = 48, 40
NO_DATA = -9999
# The dataset is named after the text a marker on NoData shows, so that the label at the top
# left is drawn from the same string at the same scale as the marker's height.
NAME = "Height1: no data"
# Window rows of the first HUD line (y 1.14), and the columns of the label (x -1.2) and of the
# first marker's height (x -0.05); the marker's position (x -0.5) lies between them.
FIRST_LINE = (0, 32)
LABEL_COLUMNS = (0, 185)
HEIGHT_COLUMNS = (300, 640)
EAST, WEST = (400, 320), (240, 320)


def patch_height(c, r):
    """West half real ground, 100 m rising eastward; east half without data."""
    return NO_DATA if c >= COLS // 2 else 100 + 10 * c + r


def white_width(image, columns):
    """Width of the white strokes in the first HUD line between the given window columns."""
    width, _, rgb = image
    xs = [x for y in range(*FIRST_LINE) for x in range(*columns)
          if is_white(*rgb[(y * width + x) * 3:(y * width + x) * 3 + 3])]
    return max(xs) - min(xs) + 1 if xs else 0


class ReadingsTest(ViewerTest):
    def test_no_data_shows_its_colour_and_reads_no_data(self):
        v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4), 36))
        write_raw(v.path(NAME + ".i16"), COLS, ROWS, patch_height)
        with open(v.path(NAME + ".ini"), "w") as f:
            f.write("Area 0 2 2 0 0 0 0 0 0 0 0\n"
                    "west=0.5 east=1.5 north=1.5 south=0.5 nodata=%d unit=metre\n" % NO_DATA)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch_text(NAME, v.dir + "/", 0, 300, 600, -32000, 2, COLS, ROWS, 0, "i16"))
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        out = v.stdout()
        # The range is that of the real ground only, and the exact area follows the details.
        self.assertIn("\nTopology(m)        100 -> 369"
                      "\nExact (N S E W)    1.500000 0.500000 1.500000 0.500000  Radius 3397.0 km"
                      "\n\nCALCULATING\n", out)
        self.assertEqual(v.stderr(), "")

        # The user scale, unlit, so colours show as they are stored.
        v.key("9", "l")
        image = settled(v)
        east = pixels_where(image, lambda *p: p == NO_DATA_PIXEL, (320, 0, 640, 640))
        # Right of the legend, whose swatch of the NoData colour stands in the first 25 columns.
        west = pixels_where(image, lambda *p: p == NO_DATA_PIXEL, (30, 0, 320, 640))
        self.assertGreater(east, 1000, "the east half shows no NoData colour")
        self.assertEqual(west, 0, "real ground painted in the NoData colour")

        label = white_width(image, LABEL_COLUMNS)
        self.assertGreater(label, 50)
        v.click(2, *EAST)
        on_no_data = settled(v)
        self.assertLessEqual(abs(white_width(on_no_data, HEIGHT_COLUMNS) - label), 2,
                             "the marker does not read %r" % NAME)

        # A marker on real ground reads a height, a text of another width.
        v.click(2, *WEST)
        v.click(2, *WEST)
        v.click(2, *WEST)
        on_ground = settled(v)
        self.assertGreater(abs(white_width(on_ground, HEIGHT_COLUMNS) - label), 10)
        self.assertEqual(v.quit(), 0)

    def test_turn_right_after_start_up(self):
        v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4), 36))
        write_globe(v)
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        v.key("h", "x")
        folder = v.path("screenshots")
        names = ["Ulvaro%04d.bmp" % n for n in range(1, 37)]
        self.assertTrue(wait_for(lambda: set(names) <= set(listing(folder))), listing(folder))
        time.sleep(0.5)
        first, second, half = (read_bmp(os.path.join(folder, names[k])) for k in (0, 1, 17))
        self.assertGreater(changed_pixels(first, second), 0, "shots 1 and 2 are the same")
        self.assertGreater(changed_pixels(first, half), 0, "shots 1 and 18 are the same")
        self.assertEqual(v.quit(), 0)

    def test_crlf_launch_file_loads(self):
        v = self.viewer(None, settings=settings_text())
        write_raw(v.path("crater.raw"), COLS, ROWS, lambda c, r: -100 + 25 * c)
        with open(v.path("crater.ini"), "w") as f:
            f.write("Flat -10 10 10 -10 0 0 0 0 0 0 0\r\n")
        text = launch_text("crater", v.dir + "/", -100, 500, 1100, -32000, 2, COLS, ROWS, 0, "raw")
        with open(v.path("Ulvaro.tmp"), "wb") as f:
            f.write(text.replace("\n", "\r\n").encode())
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        out = v.stdout()
        self.assertIn("Loading %s/crater.ini \n" % v.dir, out)
        self.assertIn("\nMesh Size          48 x 40\nArea (N S E W)     10 -10 10 -10"
                      "\nTopology(m)        -100 -> 1075\n\n", out)
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)


HERE = os.path.dirname(os.path.abspath(__file__))
JACKSBORO = os.path.join(HERE, "..", "..", "tools", "make_demo", "jacksboro.i16")
JACKSBORO_COLS, JACKSBORO_ROWS = 403, 344
# As the README georeferences it: upper left and lower right corners, the cells' outer edges.
JACKSBORO_CORNERS = ("-84.4129", "36.7337", "-84.0771", "36.4471")
IMPORT_DEM = os.path.join(os.path.dirname(EXE), "tools", "import_dem", "import_dem") if EXE else ""
WGS84_RADIUS_KM = 6371.008771
SEA = 400
# A broad valley floor below SEA near the middle of the DEM: every cell within six of it lies
# lower still, so a click near it lands below the sea.
VALLEY = (231, 171)


def haversine_km(lng1, lat1, lng2, lat2, radius=WGS84_RADIUS_KM):
    x1, y1, x2, y2 = (math.radians(v) for v in (lng1, lat1, lng2, lat2))
    h = math.sin((y2 - y1) / 2) ** 2 + math.cos(y1) * math.cos(y2) * math.sin((x2 - x1) / 2) ** 2
    return 2 * radius * math.asin(math.sqrt(h))


class Raster:
    """A raster as GDAL reads it: its grid of cells, their values and its NoData value."""

    def __init__(self, work, name):
        self.path = os.path.join(work, name)
        info = json.loads(subprocess.run(["gdalinfo", "-json", self.path], check=True,
                                         stdout=subprocess.PIPE, text=True).stdout)
        self.cols, self.rows = info["size"]
        self.west, self.dx, _, self.north, _, dy = info["geoTransform"]
        self.dy = -dy
        self.nodata = info["bands"][0].get("noDataValue")
        raw = os.path.join(work, name + ".f32")
        subprocess.run(["gdal_translate", "-q", "-of", "ENVI", "-ot", "Float32", self.path, raw],
                       check=True)
        self.values = array.array("f")
        with open(raw, "rb") as f:
            self.values.frombytes(f.read())
        if sys.byteorder == "big":
            self.values.byteswap()

    def at(self, col, row):
        if not (0 <= col < self.cols and 0 <= row < self.rows):
            return None
        value = self.values[row * self.cols + col]
        return None if value == self.nodata else value

    def bilinear(self, lng, lat):
        """Between the centres of the four cells around the position, or None where one that
        carries weight holds no data."""
        fc = (lng - self.west) / self.dx - 0.5
        fr = (self.north - lat) / self.dy - 0.5
        c0, r0 = math.floor(fc), math.floor(fr)
        wc, wr = fc - c0, fr - r0
        total = 0.0
        for c, r, w in ((c0, r0, (1 - wc) * (1 - wr)), (c0 + 1, r0, wc * (1 - wr)),
                        (c0, r0 + 1, (1 - wc) * wr), (c0 + 1, r0 + 1, wc * wr)):
            # A CSV position is rounded to a millionth of a degree, a thousandth of these
            # cells: a weight below that is the rounding's, on a point the sample stands on.
            if w < 2e-3:
                continue
            value = self.at(c, r)
            if value is None:
                return None
            total += w * value
        return total

    def location_info(self, points):
        """gdallocationinfo -wgs84 at each (longitude, latitude): None off the raster or on
        NoData."""
        done = subprocess.run(["gdallocationinfo", "-valonly", "-wgs84", self.path],
                              input="".join("%.9f %.9f\n" % p for p in points),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                              check=True)
        values = []
        for line in done.stdout.split("\n")[:len(points)]:
            value = float(line) if line.strip() else None
            values.append(None if value is None or value == self.nodata else value)
        return values


@unittest.skipUnless(shutil.which("gdal_translate"), "gdal-bin is missing")
class GdalReadingsTest(ViewerTest):
    """Variants of a real DEM made with GDAL's tools (NoData tagged, warped to UTM, a sea level
    set), imported as a user would, then read in the window: every number agrees with GDAL."""

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ulvaro-readings-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def gdal(self, *args):
        subprocess.run([str(a) for a in args], cwd=self.work, check=True)

    def geotiff(self, name, heights, nodata=None):
        values = array.array("h", heights)
        if sys.byteorder == "big":
            values.byteswap()
        with open(os.path.join(self.work, name + ".bil"), "wb") as f:
            f.write(values.tobytes())
        with open(os.path.join(self.work, name + ".hdr"), "w") as f:
            f.write("ncols %d\nnrows %d\nnbits 16\npixeltype signedint\nbyteorder lsbfirst\n"
                    % (JACKSBORO_COLS, JACKSBORO_ROWS))
        tag = ["-a_nodata", str(nodata)] if nodata is not None else []
        self.gdal("gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr", *JACKSBORO_CORNERS,
                  *tag, name + ".bil", name + ".tif")
        return name + ".tif"

    def import_into(self, v, source, *options):
        done = subprocess.run([IMPORT_DEM, "--viewer", v.dir, *options, source, "dem"],
                              cwd=self.work, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              text=True, timeout=300)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(os.path.join(v.dir, "dem", "dem.ini")) as f:
            extras = dict(pair.split("=") for pair in f.read().split("\n")[1].split())
        with open(v.path("Ulvaro.tmp")) as f:
            launch = f.read().split("\n")
        return extras, int(launch[7]), int(launch[8])

    def start(self, v):
        v.start()
        v.wait_window(120)
        v.wait_stdout("Esc - Quit", 120)
        # The overlay off, the user's bright scale and no light: only the marks are dark.
        v.key("h", "9", "l")

    def profile(self, v, number):
        v.key("P")
        csv = os.path.join(v.dir, "screenshots", "UlvaroProfile%04d.csv" % number)
        v.wait_stdout("Profile written to %s\n" % csv)
        with open(csv) as f:
            lines = f.read().split("\n")
        self.assertEqual(lines[0], "distance_km,longitude,latitude,height_m")
        return [[float(x) if x else None for x in line.split(",")] for line in lines[1:] if line]

    def assert_as_gdal(self, rows, truth):
        """Both ends exactly as gdallocationinfo has them, everything between within 0.5 m
        of the bilinear surface through GDAL's cell centres."""
        ends = truth.location_info([(rows[0][1], rows[0][2]), (rows[-1][1], rows[-1][2])])
        self.assertEqual((rows[0][3], rows[-1][3]), tuple(ends))
        checked = 0
        for row in rows[1:-1]:
            expected = truth.bilinear(row[1], row[2])
            if expected is None or row[3] is None:
                self.assertEqual(row[3], expected, row)
                continue
            self.assertLessEqual(abs(row[3] - expected), 0.5, row)
            checked += 1
        self.assertGreater(checked, 100)

    def pixel_of(self, col, row, cols, rows, extras, zoom=200.0):
        """Roughly where grid point (col, row) shows in the start view: the patch's longer
        side 100 units, the ground's own shape, the camera zoom units away."""
        west, east = float(extras["west"]), float(extras["east"])
        north, south = float(extras["north"]), float(extras["south"])
        across = (east - west) * math.cos(math.radians((north + south) / 2))
        down = north - south
        width, height = (100.0 * across / max(across, down), 100.0 * down / max(across, down))
        x = ((col + 0.5) / cols - 0.5) * width
        y = (0.5 - (row + 0.5) / rows) * height
        scale = 320.0 / (0.245 * zoom)
        return round(320 + x * scale), round(320 - y * scale)

    def test_profile_ends_and_between_read_what_gdal_reads(self):
        heights = read_i16(JACKSBORO)
        holes = [-9999 if h < 300 else h for h in heights]
        original = self.geotiff("original", heights)
        self.gdal("gdalwarp", "-q", "-t_srs", "EPSG:32616", "-dstnodata", "-32768", original,
                  "utm.tif")
        cases = [
            # name, source, import options
            ("NoData tagged", self.geotiff("tagged", holes, nodata=-9999), []),
            ("UTM", "utm.tif", []),
            ("sea level set", original, ["--sea", str(SEA)]),
        ]
        for name, source, options in cases:
            with self.subTest(name):
                v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4)))
                extras, cols, rows = self.import_into(v, source, *options)
                if name == "UTM":
                    # GDAL's own warp to the viewer's grid, the importer's nearest cell.
                    self.gdal("gdalwarp", "-q", "-overwrite", "-t_srs", "EPSG:4326", "-te",
                              extras["west"], extras["south"], extras["east"], extras["north"],
                              "-ts", cols, rows, "-r", "near", source, "reference.tif")
                    truth = Raster(self.work, "reference.tif")
                else:
                    self.assertEqual((cols, rows), (JACKSBORO_COLS, JACKSBORO_ROWS))
                    truth = Raster(self.work, source)
                self.start(v)
                # From the valley floor across the DEM to the south-east.
                v.click(2, *self.pixel_of(*VALLEY, cols, rows, extras))
                v.click(2, 590, 600)
                rows_ = self.profile(v, 1)
                self.assertGreater(len(rows_), 100)
                self.assert_as_gdal(rows_, truth)
                self.assertLess(abs(rows_[-1][0] - haversine_km(rows_[0][1], rows_[0][2],
                                                                rows_[-1][1], rows_[-1][2])),
                                0.001)
                if name == "sea level set":
                    # Drawn at the sea level less 500 m, read at its own depth.
                    self.assertLess(rows_[0][3], SEA)
                    self.assertGreater(rows_[0][3], 236)
                self.assertEqual(v.stderr(), "")
                self.assertEqual(v.quit(), 0)

    def test_marker_lands_under_the_pointer_and_neighbours_read_their_distance(self):
        source = self.geotiff("original", read_i16(JACKSBORO))
        v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4)))
        extras, cols, rows = self.import_into(v, source, "--sea", str(SEA))
        truth = Raster(self.work, source)
        self.start(v)
        # Close in over the middle, where a cell spans many pixels.
        zoom = 20.0
        v.key(*["Up"] * int((200 - zoom) / 4))
        cell_x = abs(self.pixel_of(1, 0, cols, rows, extras, zoom)[0] -
                     self.pixel_of(0, 0, cols, rows, extras, zoom)[0])
        cell_y = abs(self.pixel_of(0, 1, cols, rows, extras, zoom)[1] -
                     self.pixel_of(0, 0, cols, rows, extras, zoom)[1])
        self.assertGreater(min(cell_x, cell_y), 10)
        before = settled(v, 0.8)

        # The mark's middle is the grid point marked: within half a cell of the click (the
        # relief brings points up to a tenth nearer or further), where a marker one point
        # off would lie a whole cell away.
        click = (300, 330)
        v.click(2, *click)
        after = settled(v)
        dark = [(i // 3 % 640, i // 3 // 640) for i in range(0, len(after[2]), 3)
                if is_dark(*after[2][i:i + 3]) and not is_dark(*before[2][i:i + 3])]
        self.assertGreater(len(dark), 20)
        mark = (sum(x for x, _ in dark) / len(dark), sum(y for _, y in dark) / len(dark))
        self.assertLessEqual(abs(mark[0] - click[0]), 0.6 * cell_x + 1, (mark, cell_x))
        self.assertLessEqual(abs(mark[1] - click[1]), 0.6 * cell_y + 1, (mark, cell_y))

        # The point south of it, a row away: the distance is the haversine on the datum's
        # radius, nothing added.
        v.click(2, round(mark[0]), round(mark[1] + cell_y))
        first, second = self.profile(v, 1)[0], self.profile(v, 2)[-1]
        self.assertEqual(first[1], second[1], "the same column")
        step = (float(extras["north"]) - float(extras["south"])) / rows
        self.assertAlmostEqual(first[2] - second[2], step, places=6)
        self.assertLess(abs(second[0] - haversine_km(first[1], first[2], second[1], second[2])),
                        0.001)
        self.assertLess(abs(second[0] - math.radians(step) * WGS84_RADIUS_KM), 0.001)
        ends = truth.location_info([(first[1], first[2]), (second[1], second[2])])
        self.assertEqual([first[3], second[3]], ends)
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
