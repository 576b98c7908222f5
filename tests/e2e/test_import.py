"""Bring your own terrain: import_dem on rasters GDAL reads, then the real viewer loads them.

The two worked examples of the README run here as written there: a GeoTIFF made from the
Jacksboro DEM with gdal_translate, and a PDS3 product (a big-endian grid with its label).
"""

import array
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from viewer import EXE, ViewerTest, settings_text

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.normpath(os.path.join(HERE, "..", ".."))
TOOLS = os.path.join(os.path.dirname(EXE), "tools") if EXE else ""
IMPORT_DEM = os.path.join(TOOLS, "import_dem", "import_dem")
MAKE_CULL = os.path.join(TOOLS, "make_cull", "make_cull")
JACKSBORO = os.path.join(SOURCE_DIR, "tools", "make_demo", "jacksboro.i16")
CULL_BYTES = 3 * 21 * 21 * 234 * 2

# The README's GeoTIFF example, one shell line each; {viewer} is the viewer's folder.
JACKSBORO_STEPS = [
    "cp {jacksboro} jacksboro.bil",
    "printf 'ncols 403\\nnrows 344\\nnbits 16\\npixeltype signedint\\nbyteorder lsbfirst\\n'"
    " > jacksboro.hdr",
    "gdal_translate -q -a_srs EPSG:4326 -a_ullr -84.4129 36.7337 -84.0771 36.4471"
    " jacksboro.bil jacksboro.tif",
    "{import_dem} --viewer {viewer} jacksboro.tif jacksboro",
]


def read_i16(path):
    heights = array.array("h")
    with open(path, "rb") as f:
        heights.frombytes(f.read())
    if sys.byteorder == "big":
        heights.byteswap()
    return heights


def write_i16(path, values, big_endian=False):
    a = array.array("h", values)
    if (sys.byteorder == "big") != big_endian:
        a.byteswap()
    with open(path, "wb") as f:
        f.write(a.tobytes())


def viewer_topology(heights):
    """The heights the viewer's raw reader reports: a zero is never the minimum."""
    low, high = 20000, -20000
    for h in heights:
        if h > high:
            high = h
        if h < low and h != 0:
            low = h
    return low, high


def vrt(raw, cols, rows, transform=None, srs="EPSG:4326", nodata=None, byte_order="LSB"):
    """A GDAL virtual raster over a raw signed 16-bit file."""
    parts = ['<VRTDataset rasterXSize="%d" rasterYSize="%d">' % (cols, rows)]
    if srs:
        parts.append("<SRS>%s</SRS>" % srs)
    if transform:
        parts.append("<GeoTransform>%s</GeoTransform>" % ", ".join(repr(t) for t in transform))
    parts.append('<VRTRasterBand dataType="Int16" band="1" subClass="VRTRawRasterBand">')
    if nodata is not None:
        parts.append("<NoDataValue>%d</NoDataValue>" % nodata)
    parts.append('<SourceFilename relativeToVRT="1">%s</SourceFilename>' % os.path.basename(raw))
    parts.append("<ImageOffset>0</ImageOffset><PixelOffset>2</PixelOffset>")
    parts.append("<LineOffset>%d</LineOffset><ByteOrder>%s</ByteOrder>" % (2 * cols, byte_order))
    parts.append("</VRTRasterBand></VRTDataset>")
    return "\n".join(parts)


def pds3_label(image, cols, rows, west, north, per_degree, scale, offset):
    """A PDS3 label of a simple cylindrical big-endian 16-bit grid, as orbiter grids come."""
    radius_km = 3396.0
    return "\n".join([
        'PDS_VERSION_ID = "PDS3"',
        "RECORD_TYPE = FIXED_LENGTH",
        "RECORD_BYTES = %d" % (2 * cols),
        "FILE_RECORDS = %d" % rows,
        '^IMAGE = "%s"' % image,
        'TARGET_NAME = "MARS"',
        "OBJECT = IMAGE",
        "  LINES = %d" % rows,
        "  LINE_SAMPLES = %d" % cols,
        "  SAMPLE_TYPE = MSB_INTEGER",
        "  SAMPLE_BITS = 16",
        "  UNIT = METER",
        "  SCALING_FACTOR = %g" % scale,
        "  OFFSET = %g" % offset,
        "END_OBJECT = IMAGE",
        "OBJECT = IMAGE_MAP_PROJECTION",
        '  MAP_PROJECTION_TYPE = "SIMPLE CYLINDRICAL"',
        "  A_AXIS_RADIUS = %.1f <KM>" % radius_km,
        "  B_AXIS_RADIUS = %.1f <KM>" % radius_km,
        "  C_AXIS_RADIUS = %.1f <KM>" % radius_km,
        '  POSITIVE_LONGITUDE_DIRECTION = "EAST"',
        "  CENTER_LATITUDE = 0.0 <DEGREE>",
        "  CENTER_LONGITUDE = 180.0 <DEGREE>",
        "  LINE_FIRST_PIXEL = 1",
        "  LINE_LAST_PIXEL = %d" % rows,
        "  SAMPLE_FIRST_PIXEL = 1",
        "  SAMPLE_LAST_PIXEL = %d" % cols,
        "  MAP_PROJECTION_ROTATION = 0.0",
        "  MAP_RESOLUTION = %g <PIXEL/DEGREE>" % per_degree,
        "  MAP_SCALE = %.6f <KM/PIXEL>" % (2 * 3.141592653589793 * radius_km / 360 / per_degree),
        "  MAXIMUM_LATITUDE = %g <DEGREE>" % north,
        "  MINIMUM_LATITUDE = %g <DEGREE>" % (north - rows / per_degree),
        "  WESTERNMOST_LONGITUDE = %g <DEGREE>" % west,
        "  EASTERNMOST_LONGITUDE = %g <DEGREE>" % (west + cols / per_degree),
        # The pixel, counted the way GDAL reads this label, of latitude 0 and of the centre
        # longitude.
        "  LINE_PROJECTION_OFFSET = %g <PIXEL>" % (north * per_degree - 0.5),
        "  SAMPLE_PROJECTION_OFFSET = %g <PIXEL>" % ((180.0 - west) * per_degree - 0.5),
        "END_OBJECT = IMAGE_MAP_PROJECTION",
        "END",
        "",
    ])


def stand_in_make_cull(folder):
    """A cull table maker that notes its launch file and writes an all-zero table."""
    path = os.path.join(folder, "make_cull")
    with open(path, "w") as f:
        f.write('#!/bin/sh\necho "$1" > "%s/cull-args"\n' % folder
                + 'data=$(sed -n 2p "$1")\n'
                + 'head -c %d /dev/zero > "${data}Mars.cul"\n' % CULL_BYTES)
    os.chmod(path, 0o755)
    return path


class ImportTest(ViewerTest):
    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="ulvaro-import-")
        self.addCleanup(shutil.rmtree, self.work, True)

    def run_import(self, *args, status=0):
        done = subprocess.run([IMPORT_DEM] + [str(a) for a in args], cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.assertEqual(done.returncode, status, "stdout:\n%s\nstderr:\n%s"
                         % (done.stdout, done.stderr))
        return done

    def path(self, name):
        return os.path.join(self.work, name)

    def load_in_viewer(self, v, lines):
        """Starts the viewer on what the import wrote and checks its dataset details."""
        v.start()
        v.wait_window(120)
        v.wait_stdout("Esc - Quit", 120)
        out = v.stdout()
        for line in lines:
            self.assertIn(line, out)
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)
        return out


class WorkedExamplesTest(ImportTest):
    def test_geotiff_of_the_jacksboro_dem(self):
        v = self.viewer(None, settings=settings_text())
        for step in JACKSBORO_STEPS:
            command = step.format(jacksboro=JACKSBORO, import_dem=IMPORT_DEM, viewer=v.dir)
            done = subprocess.run(command, shell=True, cwd=self.work, stdout=subprocess.PIPE,
                                  stderr=subprocess.STDOUT, text=True)
            self.assertEqual(done.returncode, 0, "%s\n%s" % (command, done.stdout))
        self.assertIn("403 x 344 points", done.stdout)
        self.assertIn("west -85, east -84, north 37, south 36, as a flat patch", done.stdout)

        data = os.path.join(v.dir, "jacksboro")
        with open(JACKSBORO, "rb") as a, open(os.path.join(data, "jacksboro.i16"), "rb") as b:
            self.assertEqual(a.read(), b.read(), "a grid of the viewer's size is copied as it is")
        with open(os.path.join(data, "jacksboro.ini")) as f:
            self.assertEqual(f.read(), "Area -85 -84 37 36 0 0 0 0 0 0 0\n")
        with open(v.path("Ulvaro.tmp")) as f:
            launch = f.read().split("\n")
        self.assertEqual(launch[:3], ["jacksboro", data + "/", "236"])
        self.assertEqual(launch[4:], ["1076", "-32000", "4", "403", "344", "0", "i16", ""])

        self.load_in_viewer(v, [
            "\nMesh Size          403 x 344",
            "\nArea (N S E W)     37 36 -84 -85",
            "\nTopology(m)        236 -> 1076\n",
        ])

    def test_pds3_whole_globe_with_counts(self):
        # A half-degree Mars grid from 0 to 360 degrees east, stored as counts of 2 m above
        # -9000 m: the heights rise from the north pole to the south one, with a ripple east.
        cols, rows = 720, 360
        counts = [4000 + 10 * r + (c % 60) for r in range(rows) for c in range(cols)]
        write_i16(self.path("megt.img"), counts, big_endian=True)
        with open(self.path("megt.lbl"), "w") as f:
            f.write(pds3_label("megt.img", cols, rows, 0.0, 90.0, 2.0, 2.0, -9000.0))

        v = self.viewer(None, settings=settings_text())
        cull = [] if os.path.exists(MAKE_CULL) else ["--make-cull", stand_in_make_cull(self.work)]
        done = self.run_import("--viewer", v.dir, *cull, "megt.lbl", "megt")
        self.assertIn("PDS, equirectangular", done.stdout)
        self.assertIn("1404 x 1404 points, interpolated from 720 x 360", done.stdout)
        self.assertIn("west 0, east 360, north 90, south -90, as a sphere", done.stdout)

        data = os.path.join(v.dir, "megt")
        heights = read_i16(os.path.join(data, "megt.i16"))
        self.assertEqual(len(heights), 1404 * 1404)
        # North-west corner: counts 4000 are -1000 m; south-east: 4000 + 3590 + 59 counts.
        self.assertLess(abs(heights[0] - -1000), 30)
        self.assertLess(abs(heights[-1] - (2 * (4000 + 3590 + 59) - 9000)), 150)
        self.assertEqual(os.path.getsize(os.path.join(data, "Mars.cul")), CULL_BYTES)
        with open(v.path("Ulvaro.tmp")) as f:
            launch = f.read().split("\n")
        self.assertEqual(launch[7:11], ["1404", "1404", "1", "i16"])
        if cull:
            with open(self.path("cull-args")) as f:
                self.assertEqual(f.read().strip(), v.path("Ulvaro.tmp"))

        low, high = viewer_topology(heights)
        out = self.load_in_viewer(v, [
            "Loading %s/Mars.cul " % data,
            "\nMesh Size          1404 x 1404",
            "\nArea (N S E W)     90 -90 360 0",
            "\nTopology(m)        %d -> %d\n" % (low, high),
        ])
        self.assertNotIn("ERROR", out)


class OrientationTest(ImportTest):
    def test_grid_comes_out_north_up_and_west_left(self):
        cols, rows = 40, 30
        # Each stored corner holds its own value; everything else 500.
        corners = {(0, 0): 111, (cols - 1, 0): 222, (0, rows - 1): 333, (cols - 1, rows - 1): 444}
        write_i16(self.path("grid.raw"), [corners.get((c, r), 500)
                                          for r in range(rows) for c in range(cols)])
        cases = [
            # name, geotransform, stored corners seen at the viewer's NW, NE, SW, SE
            ("north-up", (10, 0.1, 0, 23, 0, -0.1), (111, 222, 333, 444)),
            ("south-up", (10, 0.1, 0, 20, 0, 0.1), (333, 444, 111, 222)),
            ("east-left", (14, -0.1, 0, 23, 0, -0.1), (222, 111, 444, 333)),
        ]
        for name, transform, expected in cases:
            with self.subTest(name):
                with open(self.path(name + ".vrt"), "w") as f:
                    f.write(vrt("grid.raw", cols, rows, transform))
                done = self.run_import("--viewer", self.work, name + ".vrt", name)
                self.assertIn("west 10, east 14, north 23, south 20", done.stdout)
                h = read_i16(os.path.join(self.work, name, name + ".i16"))
                self.assertEqual((h[0], h[cols - 1], h[(rows - 1) * cols], h[-1]), expected)

    def test_resampling_3000_by_1500_averages_to_1404_by_702(self):
        cols, rows = 3000, 1500
        write_i16(self.path("wide.raw"), list(range(cols)) * rows)
        with open(self.path("wide.vrt"), "w") as f:
            f.write(vrt("wide.raw", cols, rows, (100, 0.01, 0, 20, 0, -0.01)))
        done = self.run_import("--viewer", self.work, "wide.vrt", "wide")
        self.assertIn("1404 x 702 points, averaged from 3000 x 1500", done.stdout)
        h = read_i16(os.path.join(self.work, "wide", "wide.i16"))
        self.assertEqual(len(h), 1404 * 702)
        first_row = h[:1404]
        self.assertEqual(first_row, h[-1404:], "every row alike")
        # Output column j averages source columns j x 3000 / 1404 up to (j + 1) x 3000 / 1404.
        for j in (0, 1, 701, 1403):
            centre = (j + 0.5) * cols / 1404 - 0.5
            self.assertLessEqual(abs(first_row[j] - centre), 1.0, "column %d" % j)
        with open(os.path.join(self.work, "Ulvaro.tmp")) as f:
            self.assertEqual(f.read().split("\n")[7:10], ["1404", "702", "0"])

    def test_no_data_takes_the_lowest_height_or_the_chosen_one(self):
        cols, rows = 20, 10
        write_i16(self.path("holes.raw"), [-9999 if c < 5 else 100 + c for r in range(rows)
                                           for c in range(cols)])
        with open(self.path("holes.vrt"), "w") as f:
            f.write(vrt("holes.raw", cols, rows, (0, 0.1, 0, 1, 0, -0.1), nodata=-9999))
        for args, fill in (([], 105), (["--nodata", "-50"], -50)):
            with self.subTest(fill=fill):
                done = self.run_import("--viewer", self.work, *args, "holes.vrt", "holes")
                self.assertIn("No data    50 cells, set to %d m" % fill, done.stdout)
                h = read_i16(os.path.join(self.work, "holes", "holes.i16"))
                self.assertEqual(h[0], fill)
                self.assertEqual(h[5], 105)
                with open(os.path.join(self.work, "Ulvaro.tmp")) as f:
                    self.assertEqual(f.read().split("\n")[2], "105", "thresholds from data only")

    def test_texture_map_from_a_colour_image(self):
        cols, rows = 4, 2
        write_i16(self.path("small.raw"), [10 * i for i in range(cols * rows)])
        with open(self.path("small.vrt"), "w") as f:
            f.write(vrt("small.raw", cols, rows, (0, 1, 0, 2, 0, -1)))
        # An 8 x 4 picture whose 2 x 2 blocks are flat colours: averaging keeps them exact.
        pixels = bytearray()
        for y in range(4):
            for x in range(8):
                pixels += bytes((30 * (x // 2), 200, 10 + 100 * (y // 2)))
        with open(self.path("colours.ppm"), "wb") as f:
            f.write(b"P6 8 4 255\n" + bytes(pixels))
        self.run_import("--viewer", self.work, "--texture", "colours.ppm", "small.vrt", "small")
        with open(os.path.join(self.work, "small", "small.raw"), "rb") as f:
            texture = f.read()
        self.assertEqual(len(texture), cols * rows * 3)
        self.assertEqual(texture[0:3], bytes((0, 200, 10)))
        self.assertEqual(texture[9:12], bytes((90, 200, 10)))
        self.assertEqual(texture[12:15], bytes((0, 200, 110)))


class RefusalTest(ImportTest):
    def test_each_refusal_names_its_problem(self):
        write_i16(self.path("grid.raw"), [100 + i for i in range(200)])
        write_i16(self.path("empty.raw"), [-9999] * 200)
        sources = {
            "plain.vrt": vrt("grid.raw", 20, 10, None, srs=None),
            "utm.vrt": vrt("grid.raw", 20, 10, (500000, 30, 0, 4100000, 0, -30),
                           srs="EPSG:32617"),
            "rotated.vrt": vrt("grid.raw", 20, 10, (10, 0.1, 0.05, 20, 0.02, -0.1)),
            "metres.vrt": vrt("grid.raw", 20, 10, (500000, 30, 0, 4100000, 0, -30), srs=None),
            "empty.vrt": vrt("empty.raw", 20, 10, (10, 0.1, 0, 20, 0, -0.1), nodata=-9999),
        }
        for name, text in sources.items():
            with open(self.path(name), "w") as f:
                f.write(text)
        cases = [
            ("plain.vrt", "has no georeferencing and no area was given"),
            ("utm.vrt", "cannot be expressed in degrees"),
            ("rotated.vrt", "is rotated or sheared"),
            ("metres.vrt", "are not degrees"),
            ("empty.vrt", "band 1 of empty.vrt holds no valid height"),
            ("missing.tif", "cannot open missing.tif as a raster"),
        ]
        for source, message in cases:
            with self.subTest(source):
                done = self.run_import("--viewer", self.work, source, "x", status=1)
                self.assertIn(message, done.stderr)
                self.assertTrue(done.stderr.startswith("import_dem: "), done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.work, "Ulvaro.tmp")),
                                 "a refusal writes no launch file")

        # Given an area, the plain grid imports.
        done = self.run_import("--viewer", self.work, "--area", "-10,10,5,-5", "plain.vrt", "x")
        self.assertIn("west -10, east 10, north 5, south -5", done.stdout)

    def test_bad_options_exit_2_with_the_usage(self):
        for args in (["--size", "2000x10", "a.tif", "x"], ["--thresholds", "5,1,9", "a.tif", "x"],
                     ["--area", "1,2,3", "a.tif", "x"], ["a.tif"], ["a.tif", "bad'name"]):
            with self.subTest(args=args):
                done = self.run_import(*args, status=2)
                self.assertIn("usage: import_dem", done.stderr)

    def test_whole_globe_without_a_cull_maker_is_refused_up_front(self):
        write_i16(self.path("globe.raw"), [1000] * (36 * 18))
        with open(self.path("globe.vrt"), "w") as f:
            f.write(vrt("globe.raw", 36, 18, (-180, 10, 0, 90, 0, -10)))
        done = self.run_import("--viewer", self.work, "--make-cull", self.path("nothing"),
                               "globe.vrt", "g", status=1)
        self.assertIn("--make-cull %s is not a program" % self.path("nothing"), done.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.work, "g", "g.i16")))
        # Without culling the import goes through as a sphere.
        done = self.run_import("--viewer", self.work, "--no-cull", "globe.vrt", "g")
        self.assertIn("as a sphere", done.stdout)
        self.assertFalse(os.path.exists(os.path.join(self.work, "g", "Mars.cul")))


if __name__ == "__main__":
    unittest.main()
