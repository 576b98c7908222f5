"""Bring your own terrain: import_dem on rasters GDAL reads, then the real viewer loads them.

The two worked examples of the README run here as written there: a GeoTIFF made from the
Jacksboro DEM with gdal_translate, and a PDS3 product (a big-endian grid with its label).
"""

import array
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from scenes import read_i16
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


def write_i16(path, values, big_endian=False):
    a = array.array("h", values)
    if (sys.byteorder == "big") != big_endian:
        a.byteswap()
    with open(path, "wb") as f:
        f.write(a.tobytes())


def write_megt(folder):
    """The README's PDS3 product in folder: megt.img, half-degree counts of 2 m above -9000 m
    from 0 to 360 degrees east and from the north pole down, rising to the south pole with a
    ripple east, and its label megt.lbl."""
    cols, rows = 720, 360
    write_i16(os.path.join(folder, "megt.img"),
              [4000 + 10 * r + c % 60 for r in range(rows) for c in range(cols)],
              big_endian=True)
    with open(os.path.join(folder, "megt.lbl"), "w") as f:
        f.write(pds3_label("megt.img", cols, rows, 0.0, 90.0, 2.0, 2.0, -9000.0))


def viewer_topology(heights):
    """The heights the viewer's raw reader reports: a zero is never the minimum."""
    low, high = 20000, -20000
    for h in heights:
        if h > high:
            high = h
        if h < low and h != 0:
            low = h
    return low, high


def vrt(raw, cols, rows, transform=None, srs="EPSG:4326", nodata=None, byte_order="LSB",
        data_type="Int16", unit=None):
    """A GDAL virtual raster over a raw file of signed 16-bit (or data_type) values."""
    parts = ['<VRTDataset rasterXSize="%d" rasterYSize="%d">' % (cols, rows)]
    if srs:
        parts.append("<SRS>%s</SRS>" % srs)
    if transform:
        parts.append("<GeoTransform>%s</GeoTransform>" % ", ".join(repr(t) for t in transform))
    size = {"Int16": 2, "Float32": 4}[data_type]
    parts.append('<VRTRasterBand dataType="%s" band="1" subClass="VRTRawRasterBand">' % data_type)
    if nodata is not None:
        parts.append("<NoDataValue>%d</NoDataValue>" % nodata)
    if unit is not None:
        parts.append("<UnitType>%s</UnitType>" % unit)
    parts.append('<SourceFilename relativeToVRT="1">%s</SourceFilename>' % os.path.basename(raw))
    parts.append("<ImageOffset>0</ImageOffset><PixelOffset>%d</PixelOffset>" % size)
    parts.append("<LineOffset>%d</LineOffset><ByteOrder>%s</ByteOrder>" % (size * cols, byte_order))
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

    def run_import(self, *args, status=0, timeout=400):
        done = subprocess.run([IMPORT_DEM] + [str(a) for a in args], cwd=self.work,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              timeout=timeout)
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
        self.assertIn("403 x 344 points, read as the source stores them, not resampled",
                      done.stdout)
        self.assertIn("west -85, east -84, north 37, south 36, as a flat patch", done.stdout)

        data = os.path.join(v.dir, "jacksboro")
        with open(JACKSBORO, "rb") as a, open(os.path.join(data, "jacksboro.i16"), "rb") as b:
            self.assertEqual(a.read(), b.read(), "a grid of the viewer's size is copied as it is")
        with open(os.path.join(data, "jacksboro.ini")) as f:
            self.assertEqual(f.read(), "Area -85 -84 37 36 0 0 0 0 0 0 0\n"
                             "west=-84.4129 east=-84.0771 north=36.7337 south=36.4471"
                             " radius_km=6371.008771 unit=metre\n")
        with open(v.path("Ulvaro.tmp")) as f:
            launch = f.read().split("\n")
        self.assertEqual(launch[:3], ["jacksboro", data + "/", "236"])
        self.assertEqual(launch[4:], ["1076", "-32000", "2", "403", "344", "0", "i16", ""])

        self.load_in_viewer(v, [
            "\nMesh Size          403 x 344",
            "\nArea (N S E W)     37 36 -84 -85",
            "\nTopology(m)        236 -> 1076\n",
            "Exact (N S E W)    36.733700 36.447100 -84.077100 -84.412900  Radius 6371.0 km",
        ])

    def test_pds3_whole_globe_with_counts(self):
        write_megt(self.work)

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
        self.assertEqual(description_extras(os.path.join(data, "megt.ini")),
                         {"west": "0", "east": "360", "north": "90", "south": "-90",
                          "radius_km": "3396", "unit": "metre"})
        if cull:
            with open(self.path("cull-args")) as f:
                self.assertEqual(f.read().strip(), v.path("Ulvaro.tmp"))

        low, high = viewer_topology(heights)
        out = self.load_in_viewer(v, [
            "Loading %s/Mars.cul " % data,
            "\nMesh Size          1404 x 1404",
            "\nArea (N S E W)     90 -90 360 0",
            "\nTopology(m)        %d -> %d\n" % (low, high),
            "Exact (N S E W)    90.000000 -90.000000 360.000000 0.000000  Radius 3396.0 km",
        ])
        self.assertNotIn("ERROR", out)


def gdal_info(path):
    """GDAL's own reading of a raster, with the band's statistics."""
    done = subprocess.run(["gdalinfo", "-json", "-stats", path], stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL, text=True, check=True)
    return json.loads(done.stdout)


def gdal_bounds(info):
    """North, south, east and west of a north-up raster in its own coordinates."""
    corners = info["cornerCoordinates"]
    return (corners["upperLeft"][1], corners["lowerRight"][1], corners["lowerRight"][0],
            corners["upperLeft"][0])


def description_extras(path):
    with open(path) as f:
        lines = f.read().split("\n")
    return dict(pair.split("=") for pair in lines[1].split())


# The Jacksboro DEM in geographic coordinates, as the README's example georeferences it.
JACKSBORO_AREA = ("-84.4129", "36.7337", "-84.0771", "36.4471")
EXACT_LINE = re.compile(r"Exact \(N S E W\)    (\S+) (\S+) (\S+) (\S+)  Radius (\S+) km")
FOOT = 0.3048


class TrueReadingsTest(ImportTest):
    """Variants of a real DEM made with GDAL's tools, each read as GDAL reads it."""

    def make_geotiff(self, name, values, data_type="Int16", nodata=None, unit=None):
        """values over the Jacksboro area as a GeoTIFF written by gdal_translate."""
        typecode = {"Int16": "h", "Float32": "f"}[data_type]
        a = array.array(typecode, values)
        if sys.byteorder == "big":
            a.byteswap()
        with open(self.path(name + ".raw"), "wb") as f:
            f.write(a.tobytes())
        with open(self.path(name + ".vrt"), "w") as f:
            f.write(vrt(name + ".raw", 403, 344, (0, 1, 0, 0, 0, -1), data_type=data_type,
                        nodata=nodata, unit=unit))
        subprocess.run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr"]
                       + list(JACKSBORO_AREA) + [name + ".vrt", name + ".tif"],
                       cwd=self.work, check=True)
        return name + ".tif"

    def assert_close(self, shown, truth, what):
        # Within 0.5 %, and the viewer truncates its heights to whole metres.
        self.assertLessEqual(abs(shown - truth), 0.005 * abs(truth) + 1.0,
                             "%s: %s shown, %s by GDAL" % (what, shown, truth))

    def test_variants_of_the_jacksboro_dem_read_true_in_the_viewer(self):
        heights = read_i16(JACKSBORO)
        holes = [-9999 if h < 300 else h for h in heights]
        original = self.make_geotiff("original", heights)
        cell = gdal_info(self.path(original))["geoTransform"][1]
        subprocess.run(["gdalwarp", "-q", "-t_srs", "EPSG:32616", "-dstnodata", "-32768",
                        original, "utm.tif"], cwd=self.work, check=True)
        cases = [
            # name, source, import options, lines of the import's output, metres per unit,
            # whether NoData is declared
            ("nodata tagged", self.make_geotiff("tagged", holes, nodata=-9999), [],
             ["cells, kept as NoData (stored as -32768)"], 1.0, True),
            ("-9999 untagged", self.make_geotiff("untagged", holes), [],
             ["Warning    the lowest value of untagged.tif, -9999, looks like a NoData filler, "
              "but the source tags no NoData; if it is one, import again with --nodata -9999",
              "No data    0 cells"], 1.0, False),
            ("-9999 given by hand", "untagged.tif", ["--nodata", "-9999"],
             ["cells, kept as NoData (stored as -32768)"], 1.0, True),
            ("feet", self.make_geotiff("feet", [h / FOOT for h in heights], "Float32",
                                       unit="ft"), [],
             ['Units      the source\'s heights are in "ft", 0.3048 m each; converted to metres'],
             FOOT, False),
            ("utm", "utm.tif", [],
             ["(GTiff, projected): ",
              "Reproject  from Transverse_Mercator to longitude and latitude on WGS_1984",
              "reprojected from"], 1.0, True),
        ]
        for name, source, options, lines, metres, declared in cases:
            with self.subTest(name):
                info = gdal_info(self.path(source))
                band = info["bands"][0]
                if name == "-9999 given by hand":
                    low = min(h for h in holes if h != -9999)
                else:
                    low = band["minimum"] * metres
                high = band["maximum"] * metres
                # The reprojected grid lies where the original did.
                bounds = gdal_bounds(gdal_info(self.path(original)) if name == "utm" else info)

                v = self.viewer(None, settings=settings_text())
                done = self.run_import("--viewer", v.dir, *options, source, "dem")
                for line in lines:
                    self.assertIn(line, done.stdout)
                self.assertIn("Body       mean radius 6371.0 km, of the source's ellipsoid, "
                              "WGS 84", done.stdout)
                extras = description_extras(os.path.join(v.dir, "dem", "dem.ini"))
                self.assertEqual(extras.get("nodata"), "-32768" if declared else None)
                self.assertEqual(extras["unit"], "foot" if metres != 1.0 else "metre")
                self.assertEqual(extras["radius_km"], "6371.008771")
                for key, truth in zip(("north", "south", "east", "west"), bounds):
                    self.assertLessEqual(abs(float(extras[key]) - truth), cell, key)
                with open(v.path("Ulvaro.tmp")) as f:
                    launch = f.read().split("\n")
                cols, rows = int(launch[7]), int(launch[8])
                self.assert_close(int(launch[2]), low, "lowest threshold")
                self.assert_close(int(launch[4]), high, "highest threshold")

                out = self.load_in_viewer(v, [
                    "\nMesh Size          %d x %d" % (cols, rows),
                    "\nArea (N S E W)     37 36 -84 -85",
                ])
                shown = re.search(r"\nTopology\(m\)        (-?\d+) -> (-?\d+)\n", out)
                self.assert_close(int(shown.group(1)), low, "Topology lowest")
                self.assert_close(int(shown.group(2)), high, "Topology highest")
                exact = EXACT_LINE.search(out)
                self.assertIsNotNone(exact, "the viewer names the exact area")
                for k, truth in enumerate(bounds):
                    self.assertLessEqual(abs(float(exact.group(k + 1)) - truth), cell)
                self.assertEqual(exact.group(5), "6371.0")

    def gdal_heights(self, source, points):
        """GDAL's own value of the source at each (longitude, latitude), None where it holds
        none (off the raster or NoData)."""
        done = subprocess.run(
            ["gdallocationinfo", "-valonly", "-wgs84", source], cwd=self.work,
            input="".join("%.9f %.9f\n" % p for p in points), stdout=subprocess.PIPE,
            stderr=subprocess.DEVNULL, text=True, check=True)
        nodata = gdal_info(self.path(source))["bands"][0].get("noDataValue")
        values = []
        for line in done.stdout.split("\n")[:len(points)]:
            value = float(line) if line.strip() else None
            values.append(None if value is None or value == nodata else value)
        return values

    def test_profile_between_markers_reads_what_gdal_reads(self):
        """Markers on a real DEM with NoData and on one reprojected from UTM: every height of
        the profile, its positions and its length agree with GDAL's reading of the source."""
        heights = read_i16(JACKSBORO)
        holes = [-9999 if h < 300 else h for h in heights]
        tagged = self.make_geotiff("tagged", holes, nodata=-9999)
        original = self.make_geotiff("original", heights)
        subprocess.run(["gdalwarp", "-q", "-t_srs", "EPSG:32616", "-dstnodata", "-32768",
                        original, "utm.tif"], cwd=self.work, check=True)
        for source in (tagged, "utm.tif"):
            with self.subTest(source):
                v = self.viewer(None, settings=settings_text())
                self.run_import("--viewer", v.dir, source, "dem")
                v.start()
                v.wait_window(120)
                v.wait_stdout("Esc - Quit", 120)
                # Across the patch from the north-west to the south-east, over valleys that
                # the tagged variant holds as NoData.
                v.click(2, 160, 180)
                v.click(2, 480, 470)
                v.key("P")
                csv = os.path.join(v.dir, "screenshots", "UlvaroProfile0001.csv")
                v.wait_stdout("Profile written to %s\n" % csv)
                self.assertEqual(v.quit(), 0)
                with open(csv) as f:
                    lines = f.read().split("\n")
                self.assertEqual(lines[0], "distance_km,longitude,latitude,height_m")
                rows = [line.split(",") for line in lines[1:] if line]
                self.assertGreater(len(rows), 100)

                extras = description_extras(os.path.join(v.dir, "dem", "dem.ini"))
                # One cell of the viewer's grid, in degrees.
                with open(v.path("Ulvaro.tmp")) as f:
                    launch = f.read().split("\n")
                dlng = (float(extras["east"]) - float(extras["west"])) / int(launch[7])
                dlat = (float(extras["north"]) - float(extras["south"])) / int(launch[8])
                # GDAL's values at each sample and around it: a height read between grid
                # points blends points up to a cell from it, and a point of a grid warped from
                # UTM holds the value of the source cell under its centre, whose own centre may
                # lie half a cell further; so whatever it shows, GDAL reads within 1.5 cells.
                steps = (-1.5, -1.0, -0.5, 0.0, 0.5, 1.0, 1.5)
                offsets = [(i * dlng, j * dlat) for i in steps for j in steps]
                points = [(float(r[1]) + a, float(r[2]) + b) for r in rows for a, b in offsets]
                truth = self.gdal_heights(source, points)
                gaps = checked = 0
                for k, row in enumerate(rows):
                    near = truth[len(offsets) * k:len(offsets) * (k + 1)]
                    around = [t for t in near if t is not None]
                    if row[3] == "":
                        gaps += 1
                        # A gap stands where GDAL, too, finds no data within a cell.
                        self.assertLess(len(around), len(offsets), row)
                        continue
                    self.assertTrue(around, "a height where GDAL reads none: %s" % row)
                    shown = float(row[3])
                    slack = 0.005 * max(abs(min(around)), abs(max(around))) + 1.0
                    self.assertGreaterEqual(shown, min(around) - slack, row)
                    self.assertLessEqual(shown, max(around) + slack, row)
                    checked += 1
                self.assertGreater(checked, 100)
                if source == tagged:
                    self.assertGreater(gaps, 0, "the profile crosses NoData")

                # The length, on the body's radius, against an independent great circle.
                lng1, lat1, lng2, lat2 = (math.radians(float(x)) for x in
                                          (rows[0][1], rows[0][2], rows[-1][1], rows[-1][2]))
                half = math.sqrt(math.sin((lat2 - lat1) / 2) ** 2 + math.cos(lat1) *
                                 math.cos(lat2) * math.sin((lng2 - lng1) / 2) ** 2)
                length = 2 * 6371.008771 * math.asin(half)
                self.assertLessEqual(abs(float(rows[-1][0]) - length), 0.005 * length + 0.06)
                # Markers land inside the area GDAL gives the source.
                north, south, east, west = gdal_bounds(gdal_info(self.path(original)))
                for row in (rows[0], rows[-1]):
                    self.assertTrue(west <= float(row[1]) <= east, row)
                    self.assertTrue(south <= float(row[2]) <= north, row)


class BodyRadiusTest(ImportTest):
    def test_radius_from_the_ellipsoid_an_option_or_the_default(self):
        """The console says which radius the distances are measured on and where it came from;
        a datum GDAL knows by no name of its own is named by its ellipsoid."""
        write_i16(self.path("grid.raw"), [100 + i for i in range(400)])
        with open(self.path("grs80.vrt"), "w") as f:
            f.write(vrt("grid.raw", 20, 20, (-84.4, 0.01, 0, 36.7, 0, -0.01),
                        srs="+proj=longlat +ellps=GRS80 +no_defs"))
        with open(self.path("bare.vrt"), "w") as f:
            f.write(vrt("grid.raw", 20, 20, srs=None))
        subprocess.run(["gdalwarp", "-q", "-t_srs", "+proj=utm +zone=16 +ellps=GRS80 +units=m",
                        "grs80.vrt", "grs80utm.tif"], cwd=self.work, check=True)
        area = ["--area", "10,11,5,4"]
        cases = [
            # source, options, console line, radius_km written
            ("grs80.vrt", [], "mean radius 6371.0 km, of the source's ellipsoid, GRS 1980",
             "6371.008771"),
            ("grs80utm.tif", [], "mean radius 6371.0 km, of the source's ellipsoid, GRS 1980",
             "6371.008771"),
            ("grs80.vrt", ["--body", "moon"], "mean radius 1737.4 km, Moon's, from --body "
             "(the source's ellipsoid has 6371.0 km)", "1737.4"),
            ("bare.vrt", area + ["--radius", "2439.7"], "mean radius 2439.7 km, from --radius",
             "2439.7"),
            ("bare.vrt", area, "mean radius 3397.0 km, the Mars default: bare.vrt names no "
             "ellipsoid; give --radius or --body for another body", "3397"),
        ]
        for source, options, line, radius in cases:
            with self.subTest(source=source, options=options):
                done = self.run_import("--viewer", self.work, *options, source, "dem")
                self.assertIn("Body       " + line + "\n", done.stdout)
                self.assertNotIn("unknown", done.stdout)
                extras = description_extras(os.path.join(self.work, "dem", "dem.ini"))
                self.assertEqual(extras["radius_km"], radius)
                if source.endswith("utm.tif"):
                    self.assertIn("to longitude and latitude on the GRS 1980 ellipsoid\n",
                                  done.stdout)

        for options, message in [(["--body", "Pluto"], "--body knows Mercury, Venus, Earth, "
                                   "Moon, Mars, not \"Pluto\""),
                                  (["--radius", "-5"], "--radius -5 is not a radius in km"),
                                  (["--body", "Mars", "--radius", "3390"],
                                   "give --radius or --body, once")]:
            with self.subTest(options=options):
                done = self.run_import(*options, "grs80.vrt", "x", status=2)
                self.assertIn(message, done.stderr)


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

    def test_no_data_stays_no_data_tagged_or_given_by_hand(self):
        cols, rows = 20, 10
        write_i16(self.path("holes.raw"), [-9999 if c < 5 else 100 + c for r in range(rows)
                                           for c in range(cols)])
        for name, nodata, args in (("tagged", -9999, []), ("by-hand", None, ["--nodata", "-9999"])):
            with self.subTest(name):
                with open(self.path(name + ".vrt"), "w") as f:
                    f.write(vrt("holes.raw", cols, rows, (0, 0.1, 0, 1, 0, -0.1), nodata=nodata))
                done = self.run_import("--viewer", self.work, *args, name + ".vrt", name)
                self.assertIn("No data    50 cells, kept as NoData (stored as -32768)", done.stdout)
                self.assertIn("Heights    105 to 119 m", done.stdout)
                self.assertNotIn("Warning", done.stdout)
                h = read_i16(os.path.join(self.work, name, name + ".i16"))
                self.assertEqual((h[0], h[4], h[5]), (-32768, -32768, 105))
                with open(os.path.join(self.work, name, name + ".ini")) as f:
                    self.assertIn(" nodata=-32768 ", f.read())
                with open(os.path.join(self.work, "Ulvaro.tmp")) as f:
                    self.assertEqual(f.read().split("\n")[2:5], ["105", "112", "119"],
                                     "thresholds from real cells only")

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


class SideFileTest(ImportTest):
    """GDAL reads more than the source: statistics and masks beside it, an ENVI header, a VRT's
    tiles. Each is checked as the source is, so a FIFO or a device at any of those names is
    refused by name and never waited on or read without end."""

    def test_a_fifo_or_a_device_among_the_files_gdal_reads_is_refused(self):
        w = self.work
        for name in ("s.tif", "e.bil"):
            shutil.copy(JACKSBORO, self.path(name))
        run_steps = ["gdal_translate", "-q", "-of", "GTiff", "-a_srs", "EPSG:4326", "-a_ullr",
                     "-84.4129", "36.7337", "-84.0771", "36.4471", "-outsize", "100%", "100%"]
        with open(self.path("s.hdr"), "w") as f:
            f.write("ncols 403\nnrows 344\nnbits 16\npixeltype signedint\nbyteorder lsbfirst\n")
        shutil.move(self.path("s.tif"), self.path("s.bil"))
        subprocess.run(run_steps + ["s.bil", "s.tif"], cwd=w, check=True)
        with open(self.path("tiles.vrt"), "w") as f:
            f.write(vrt("tile.raw", 403, 344, (-84.4, 0.001, 0, 36.7, 0, -0.001)))
        with open(self.path("abs.vrt"), "w") as f:
            f.write(vrt("tile.raw", 403, 344, (-84.4, 0.001, 0, 36.7, 0, -0.001))
                    .replace('relativeToVRT="1">tile.raw', 'relativeToVRT="0">/dev/zero'))
        area = ["--area", "-85,-84,37,36"]
        cases = [
            ("a FIFO at s.tif.aux.xml", "s.tif.aux.xml", "fifo", ["s.tif"]),
            ("a FIFO at s.tif.msk", "s.tif.msk", "fifo", ["s.tif"]),
            ("/dev/zero at s.tif.msk", "s.tif.msk", "/dev/zero", ["s.tif"]),
            ("a FIFO at the ENVI header", "e.hdr", "fifo", area + ["e.bil"]),
            ("a FIFO as a VRT's tile", "tile.raw", "fifo", ["tiles.vrt"]),
            ("/dev/zero as a VRT's tile", None, None, ["abs.vrt"]),
        ]
        for what, name, kind, args in cases:
            with self.subTest(what):
                if name is not None:
                    if kind == "fifo":
                        os.mkfifo(self.path(name))
                    else:
                        os.symlink(kind, self.path(name))
                shown = name if name is not None else "/dev/zero"
                # A read that waits on the FIFO never ends: the timeout fails the case.
                done = self.run_import("--viewer", w, *args, "x", status=1, timeout=60)
                self.assertIn("import_dem: cannot open %s: GDAL reads %s with it, and it is a "
                              % (args[-1], shown), done.stderr)
                self.assertIn(", not a regular file\n", done.stderr)
                self.assertFalse(os.path.exists(self.path("Ulvaro.tmp")))
                if name is not None:
                    os.remove(self.path(name))


class LargeSourceTest(ImportTest):
    """A source far larger than the grid is read only as far as the grid needs."""

    def test_a_million_by_a_million_sparse_geotiff_imports_at_once(self):
        subprocess.run(["gdal_create", "-q", "-outsize", "1000000", "1000000", "-ot", "Int16",
                        "-a_srs", "EPSG:4326", "-a_ullr", "-10", "10", "10", "-10", "-co",
                        "SPARSE_OK=TRUE", "-co", "BIGTIFF=YES", "sparse.tif"], cwd=self.work,
                       check=True)
        start = time.time()
        done = self.run_import("--viewer", self.work, "sparse.tif", "sparse")
        self.assertLess(time.time() - start, 120, "bounded, not hours")
        self.assertIn("Large      1000000 x 1000000 cells, more than --read-limit 2000000000: "
                      "sampled, one cell for each of the 1404 x 1404 points, from 1000000 x "
                      "1000000; an overview (gdaladdo) or a higher --read-limit lets it be "
                      "averaged\n", done.stdout)
        self.assertIn("Grid       1404 x 1404 points, sampled from 1000000 x 1000000\n",
                      done.stdout)

    def test_past_the_limit_an_overview_is_averaged_or_else_the_source_sampled(self):
        # 4000 x 3000 cells of a ramp, with overviews of 2000 x 1500 and 1000 x 750.
        cols, rows = 4000, 3000
        write_i16(self.path("ramp.raw"), [(c // 4) + (r // 4) for r in range(rows)
                                          for c in range(cols)])
        with open(self.path("ramp.vrt"), "w") as f:
            f.write(vrt("ramp.raw", cols, rows, (0.0, 0.001, 0, 3.0, 0, -0.001)))
        subprocess.run(["gdal_translate", "-q", "ramp.vrt", "ramp.tif"], cwd=self.work,
                       check=True)
        subprocess.run(["gdaladdo", "-q", "-r", "average", "ramp.tif", "2", "4"],
                       cwd=self.work, check=True)
        cases = [
            # limit, what the console says
            ("2e7", None),
            ("4e6", "averaged to 1404 x 1053 from its overview of 2000 x 1500\n"),
            ("1e6", "sampled, one cell for each of the 1404 x 1053 points, from its overview "
                    "of 2000 x 1500; a coarser overview (gdaladdo) or a higher --read-limit "
                    "lets it be averaged\n"),
        ]
        for limit, said in cases:
            with self.subTest(limit):
                done = self.run_import("--viewer", self.work, "--read-limit", limit, "ramp.tif",
                                       "ramp")
                if said is None:
                    self.assertNotIn("Large", done.stdout)
                    self.assertIn("Grid       1404 x 1053 points, averaged from 4000 x 3000",
                                  done.stdout)
                else:
                    self.assertIn("Large      4000 x 3000 cells, more than --read-limit %.0f: %s"
                                  % (float(limit), said), done.stdout)
                heights = read_i16(self.path("ramp/ramp.i16"))
                # Whichever way, the heights are the ramp's: the north-west corner near 0, the
                # south-east near 1000 + 750.
                self.assertLess(heights[0], 5)
                self.assertGreater(heights[-1], 1745)


class RefusalTest(ImportTest):
    def test_each_refusal_names_its_problem(self):
        write_i16(self.path("grid.raw"), [100 + i for i in range(200)])
        write_i16(self.path("empty.raw"), [-9999] * 200)
        sources = {
            "plain.vrt": vrt("grid.raw", 20, 10, None, srs=None),
            "rotated.vrt": vrt("grid.raw", 20, 10, (10, 0.1, 0.05, 20, 0.02, -0.1)),
            "metres.vrt": vrt("grid.raw", 20, 10, (500000, 30, 0, 4100000, 0, -30), srs=None),
            "empty.vrt": vrt("empty.raw", 20, 10, (10, 0.1, 0, 20, 0, -0.1), nodata=-9999),
        }
        for name, text in sources.items():
            with open(self.path(name), "w") as f:
                f.write(text)
        cases = [
            ("plain.vrt", "has no georeferencing and no area was given"),
            ("rotated.vrt", "is rotated or sheared"),
            ("metres.vrt", "are not degrees"),
            ("empty.vrt", "band 1 of empty.vrt holds no valid height"),
            ("missing.tif", "cannot open missing.tif as a raster"),
            ("fifo.tif", "cannot open fifo.tif: it is a FIFO, not a regular file"),
            ("folder.tif", "cannot open folder.tif: it is a folder, not a file"),
        ]
        # Opened for reading, a FIFO without a writer would wait for ever.
        os.mkfifo(self.path("fifo.tif"))
        os.mkdir(self.path("folder.tif"))
        for source, message in cases:
            with self.subTest(source):
                done = self.run_import("--viewer", self.work, source, "x", status=1)
                self.assertIn(message, done.stderr)
                self.assertTrue(done.stderr.startswith("import_dem: "), done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.work, "Ulvaro.tmp")),
                                 "a refusal writes no launch file")

        # Given an area, the plain grid imports; a grid with bounds of its own is told that
        # they are replaced.
        done = self.run_import("--viewer", self.work, "--area", "-10,10,5,-5", "plain.vrt", "x")
        self.assertIn("west -10, east 10, north 5, south -5", done.stdout)
        self.assertNotIn("Warning", done.stdout)
        with open(self.path("placed.vrt"), "w") as f:
            f.write(vrt("grid.raw", 20, 10, (10, 0.1, 0, 20, 0, -0.1)))
        done = self.run_import("--viewer", self.work, "--area", "-10,10,5,-5", "placed.vrt", "x")
        self.assertIn("Warning    --area replaces the bounds of placed.vrt's own georeferencing "
                      "(longitude 10.0000 to 12.0000, latitude 19.0000 to 20.0000)\n",
                      done.stdout)
        self.assertIn("west -10, east 10, north 5, south -5", done.stdout)

    def test_bad_options_exit_2_with_the_usage(self):
        viewer_dir = self.path("viewer")
        os.mkdir(viewer_dir)
        with open(os.path.join(viewer_dir, "Ulvaro.ini"), "w") as f:
            f.write(settings_text())
        cases = [
            (["--size", "2000x10", "a.tif", "x"], "--size"),
            (["--size", "4294967306x10", "a.tif", "x"], "--size 4294967306x10 is outside 2 to"),
            (["--size", "0x0", "a.tif", "x"], "--size 0x0 is outside 2 to 1404 a side"),
            (["--scale", " 2", "a.tif", "x"], "--scale wants a number, not \" 2\""),
            (["--thresholds", "5,1,9", "a.tif", "x"], "must rise"),
            (["--thresholds", "0,5e9,6e9", "a.tif", "x"], "--thresholds 5e+09 is outside"),
            (["--sea", "-40000", "a.tif", "x"], "--sea -40000 is outside"),
            (["--exaggeration", "99999", "a.tif", "x"], "--exaggeration 99999 is outside"),
            (["--area", "1,2,3", "a.tif", "x"], "--area"),
            (["a.tif"], "give a source"),
            (["a.tif", "bad'name"], "holds a '"),
            (["a.tif", ".."], "names a folder"),
            (["a.tif", "/"], "holds a /"),
            (["a.tif", "line\nend"], "control character"),
            (["--viewer", viewer_dir, "--data", viewer_dir, "a.tif", "Ulvaro"],
             "would replace one of the viewer's own files"),
            (["a.tif", "Ulvaro.lst"], "would replace one of the viewer's own files"),
            (["a.tif", "ulvaro0001.BMP"], "would replace one of the viewer's own files"),
            (["a.tif", "UlvaroProfile0001.csv"], "would replace one of the viewer's own files"),
            (["--data", "new\nline/", "a.tif", "x"], "--data path holds a control character"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                done = self.run_import(*args, status=2)
                self.assertIn("usage: import_dem", done.stderr)
                self.assertIn(message, done.stderr)
        self.assertEqual(sorted(os.listdir(viewer_dir)), ["Ulvaro.ini"])
        with open(os.path.join(viewer_dir, "Ulvaro.ini")) as f:
            self.assertEqual(f.read(), settings_text())

    def test_links_at_the_written_names_are_replaced_not_followed(self):
        write_i16(self.path("grid.raw"), [100 + i for i in range(200)])
        with open(self.path("grid.vrt"), "w") as f:
            f.write(vrt("grid.raw", 20, 10, (10, 0.1, 0, 20, 0, -0.1)))
        data = self.path("data")
        os.mkdir(data)
        planted = {self.path("Ulvaro.tmp"): self.path("outside-launch"),
                   os.path.join(data, "g.ini"): self.path("outside-description"),
                   os.path.join(data, "g.i16"): self.path("missing-target")}
        for link, target in planted.items():
            if "missing" not in target:
                with open(target, "w") as f:
                    f.write("precious\n")
            os.symlink(target, link)
        self.run_import("--viewer", self.work, "--data", data, "grid.vrt", "g")
        for link, target in planted.items():
            self.assertFalse(os.path.islink(link), link)
            self.assertTrue(os.path.isfile(link), link)
            if "missing" in target:
                self.assertFalse(os.path.exists(target), "nothing written through the link")
            else:
                with open(target) as f:
                    self.assertEqual(f.read(), "precious\n")
        self.assertEqual(os.path.getsize(os.path.join(data, "g.i16")), 400)
        self.assertEqual([n for n in os.listdir(data) if n.startswith(".") or n.endswith(".part")],
                         [], "no temporary file left behind")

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
