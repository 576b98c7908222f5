"""Models of the terrain for other programs, made by an ordinary user from the README's Jacksboro
GeoTIFF: without a window (`ulvaro --export OUT FILE`) and with the E key in a real window. A
program other than the writer judges each file: admesh reads the STL as a slicer would (one
part, nothing to fix, the ground's true size), the Khronos validator the glTF binary.
"""

import json
import math
import os
import re
import shutil
import struct
import subprocess
import time
import unittest

from test_file_mode import JACKSBORO, UserViewerTest, make_jacksboro_tif
from test_import import write_megt

NODE_MODULES = os.environ.get("ULVARO_NODE_MODULES", "")
VALIDATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "validate_gltf.js")
# The GeoTIFF's bounds and grid, and the radius its WGS 84 datum gives.
WEST, EAST, NORTH, SOUTH = -84.4129, -84.0771, 36.7337, 36.4471
COLS, ROWS = 403, 344
RADIUS_KM = 6371.0
LOWEST, HIGHEST = 236, 1076


def ground_km():
    """The area's east-west size along its middle latitude and its north-south size."""
    per_degree = RADIUS_KM * math.pi / 180.0
    middle = math.radians((NORTH + SOUTH) / 2.0)
    return (EAST - WEST) * math.cos(middle) * per_degree, (NORTH - SOUTH) * per_degree


def admesh(path):
    """What admesh makes of an STL: its counts and its extents."""
    out = subprocess.run(["admesh", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         text=True, check=True).stdout
    report = {"text": out}
    for name in ("Number of parts", "Degenerate facets", "Edges fixed", "Facets removed",
                 "Facets added", "Facets reversed", "Backwards edges", "Normals fixed"):
        report[name] = int(re.search(r"%s\s*:\s*(\d+)" % name, out).group(1))
    report["disconnected"] = [int(n) for n in re.search(
        r"Total disconnected facets\s*:\s*(\d+)\s+(\d+)", out).groups()]
    report["facets"] = int(re.search(r"Number of facets\s*:\s*(\d+)", out).group(1))
    report["volume"] = float(re.search(r"Volume\s*:\s*(-?[\d.]+)", out).group(1))
    for axis, low, high in re.findall(r"Min ([XYZ]) = *(-?[\d.]+), Max [XYZ] = *(-?[\d.]+)", out):
        report[axis] = (float(low), float(high))
    return report


def glb_parts(path):
    """The JSON and the binary chunk of a .glb."""
    with open(path, "rb") as f:
        data = f.read()
    magic, version, length = struct.unpack("<III", data[:12])
    assert (magic, version, length) == (0x46546C67, 2, len(data)), (magic, version, length)
    json_length, json_type = struct.unpack("<II", data[12:20])
    assert json_type == 0x4E4F534A
    gltf = json.loads(data[20:20 + json_length])
    binary = data[20 + json_length + 8:]
    return gltf, binary


@unittest.skipUnless(shutil.which("gdal_translate") and shutil.which("admesh")
                     and shutil.which("node"), "gdal-bin, admesh or node is missing")
class ExportTest(UserViewerTest):

    def setUp(self):
        super().setUp()
        self.assertTrue(os.path.isdir(os.path.join(NODE_MODULES, "gltf-validator")),
                        "the glTF validator is not installed in %r" % NODE_MODULES)

    def export(self, *args, status=0):
        """Runs `ulvaro ARGS` without a display; returns its standard output."""
        v = self.v
        v.start(*args, display=False)
        self.assertEqual(v.wait_exit(timeout=240), status, v.stderr())
        self.assert_no_sanitizer_report(v)
        return v.stdout()

    def assert_one_clean_solid(self, path):
        """admesh finds one closed part facing out, and nothing to mend."""
        report = admesh(path)
        self.assertEqual(report["Number of parts"], 1, report["text"])
        self.assertEqual(report["disconnected"], [0, 0], report["text"])
        for name in ("Degenerate facets", "Edges fixed", "Facets removed", "Facets added",
                     "Facets reversed", "Backwards edges", "Normals fixed"):
            self.assertEqual(report[name], 0, name + "\n" + report["text"])
        self.assertGreater(report["volume"], 0.0)
        return report

    def assert_valid_glb(self, path):
        done = subprocess.run(["node", VALIDATE, NODE_MODULES, path], stdout=subprocess.PIPE,
                              text=True, check=True)
        report = json.loads(done.stdout)
        self.assertEqual(report["issues"]["numErrors"], 0, report["issues"]["messages"])
        self.assertEqual(report["issues"]["numWarnings"], 0, report["issues"]["messages"])
        return report

    def assert_true_extents(self, report, scale):
        """The solid's east-west and north-south extents are the ground's, times scale: within
        0.5 % of the area's size, and closer still to the span of the grid's points, which stop
        a cell short of it."""
        east_west, north_south = ground_km()
        for axis, km, points in (("X", east_west, COLS), ("Y", north_south, ROWS)):
            low, high = report[axis]
            size = (high - low) / scale / 1000.0
            self.assertLess(abs(size - km) / km, 0.005, (axis, size, km))
            span = km * (points - 1) / points
            self.assertLess(abs(size - span) / span, 0.0005, (axis, size, span))

    def test_headless_exports_are_a_true_size_solid_and_a_valid_glb(self):
        v = self.v
        make_jacksboro_tif(v.work)
        out = self.export("--export", "jacksboro.stl", "-x", "3", "jacksboro.tif")
        self.assertIn("Model written to jacksboro.stl\n", out)
        self.assertNotIn("Shots", out, "no window, no screenshots folder")
        stl = os.path.join(v.work, "jacksboro.stl")
        self.assertEqual(os.stat(stl).st_uid, v.uid)
        report = self.assert_one_clean_solid(stl)
        self.assert_true_extents(report, 1.0)
        # Up is metres times the exaggeration; the base lies a twentieth of the longer side
        # below the lowest point.
        self.assertAlmostEqual(report["Z"][1], HIGHEST * 3, delta=0.5)
        north_south = report["Y"][1] - report["Y"][0]
        self.assertAlmostEqual(report["Z"][0], LOWEST * 3 - 0.05 * north_south, delta=0.5)

        out = self.export("--export", "jacksboro.glb", "-x", "3", "jacksboro.tif")
        self.assertIn("Model written to jacksboro.glb\n", out)
        glb = os.path.join(v.work, "jacksboro.glb")
        self.assertEqual(self.assert_valid_glb(glb)["info"]["totalTriangleCount"],
                         2 * (COLS - 1) * (ROWS - 1))
        gltf, binary = glb_parts(glb)
        extras = gltf["asset"]["extras"]
        self.assertEqual((extras["west"], extras["east"], extras["north"], extras["south"]),
                         (WEST, EAST, NORTH, SOUTH))
        self.assertAlmostEqual(extras["bodyRadiusKm"], RADIUS_KM, delta=0.05)
        self.assertEqual(extras["exaggeration"], 3)
        # glTF's axes: east +x, up +y, north -z. The first point is the north-west corner.
        position = gltf["accessors"][gltf["meshes"][0]["primitives"][0]["attributes"]["POSITION"]]
        east_west, north_south = ground_km()
        self.assertAlmostEqual((position["max"][0] - position["min"][0]) / 1000.0,
                               east_west * (COLS - 1) / COLS, delta=0.01)
        self.assertAlmostEqual((position["max"][2] - position["min"][2]) / 1000.0,
                               north_south * (ROWS - 1) / ROWS, delta=0.01)
        self.assertAlmostEqual(position["max"][1], HIGHEST * 3, delta=0.5)
        x, y, z = struct.unpack("<fff", binary[:12])
        self.assertLess(x, -14000)
        self.assertLess(z, -15000)
        self.assertEqual(sorted(os.listdir(v.work)),
                         sorted(["jacksboro.bil", "jacksboro.hdr", "jacksboro.tif",
                                 "jacksboro.stl", "jacksboro.glb"]),
                         "no partial file, no screenshots folder")

    def test_nodata_is_left_out_and_walled_in_one_solid(self):
        # Holes of NoData inside, along the western edge and at a corner, and a strip that
        # parts the data in two.
        v = self.v
        with open(JACKSBORO, "rb") as f:
            heights = list(struct.unpack("<%dh" % (COLS * ROWS), f.read()))
        for r in range(ROWS):
            for c in range(COLS):
                if ((100 <= c < 140 and 50 <= r < 90) or (c < 3 and r % 7 < 3)
                        or (c > 390 and r > 330) or c == 250 or (c + r) % 97 == 0):
                    heights[r * COLS + c] = -32768
        with open(os.path.join(v.work, "holes.bil"), "wb") as f:
            f.write(struct.pack("<%dh" % len(heights), *heights))
        with open(os.path.join(v.work, "holes.hdr"), "w") as f:
            f.write("ncols 403\nnrows 344\nnbits 16\npixeltype signedint\nbyteorder lsbfirst\n")
        subprocess.run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr", str(WEST),
                        str(NORTH), str(EAST), str(SOUTH), "-a_nodata", "-32768", "holes.bil",
                        "holes.tif"], cwd=v.work, check=True)
        self.export("--export", "holes.stl", "--model-size", "80", "holes.tif")
        report = self.assert_one_clean_solid(os.path.join(v.work, "holes.stl"))
        sizes = [report[axis][1] - report[axis][0] for axis in "XYZ"]
        self.assertAlmostEqual(max(sizes), 80.0, delta=0.01)
        self.export("--export", "holes.glb", "holes.tif")
        info = self.assert_valid_glb(os.path.join(v.work, "holes.glb"))["info"]
        # The surface: two triangles for each cell whose four corners hold data.
        kept = sum(1 for r in range(ROWS - 1) for c in range(COLS - 1)
                   if -32768 not in (heights[r * COLS + c], heights[r * COLS + c + 1],
                                     heights[(r + 1) * COLS + c], heights[(r + 1) * COLS + c + 1]))
        self.assertEqual(info["totalTriangleCount"], 2 * kept)

    def test_a_whole_globe_is_a_closed_ball_about_the_bodys_centre_north_up(self):
        # The README's PDS3 product, on Mars's sphere of 3396 km.
        v = self.v
        write_megt(v.work)
        self.export("--export", "megt.stl", "--size", "180x90", "-x", "1", "megt.lbl")
        report = self.assert_one_clean_solid(os.path.join(v.work, "megt.stl"))
        diameter = 2 * 3396.0e3
        for axis in "XYZ":
            low, high = report[axis]
            self.assertLess(abs(high - low - diameter) / diameter, 0.005, axis)
            self.assertLess(abs(high + low) / diameter, 0.005, "centred on the body: " + axis)
        self.export("--export", "megt.glb", "--size", "180x90", "-x", "1", "megt.lbl")
        self.assert_valid_glb(os.path.join(v.work, "megt.glb"))
        gltf, _ = glb_parts(os.path.join(v.work, "megt.glb"))
        position = gltf["accessors"][0]
        # Up is the north pole: the heights rise southward, so the south pole lies further out.
        north = position["max"][1] - 3396.0e3
        south = -position["min"][1] - 3396.0e3
        self.assertLess(north, south)
        self.assertAlmostEqual(north, (4000 + 10 * 2) * 2 - 9000, delta=300)

    def test_a_model_that_cannot_be_written_fails_and_leaves_nothing(self):
        v = self.v
        make_jacksboro_tif(v.work)
        self.export("--export", "gone/out.stl", "jacksboro.tif", status=1)
        self.assertIn("\n<ERROR> Cannot write model gone/out.stl - No such file or directory\n",
                      v.stderr())
        self.assertNotIn("Model written", v.stdout())
        self.export("--export", "out.obj", "jacksboro.tif", status=2)
        self.assertIn("--export out.obj must end in .stl or .glb", v.stderr())
        self.assertEqual(sorted(os.listdir(v.work)),
                         ["jacksboro.bil", "jacksboro.hdr", "jacksboro.tif"])
        # A disk that fills up half way through: where a small file system can be mounted.
        full = os.path.join(v.work, "full")
        os.mkdir(full)
        if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k,mode=0777", "tmpfs", full],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            return
        self.addCleanup(subprocess.run, ["umount", full])
        for name in ("out.stl", "out.glb"):
            self.export("--export", "full/" + name, "jacksboro.tif", status=1)
            self.assertIn("\n<ERROR> Cannot write model full/%s - No space left on device\n"
                          % name, v.stderr())
            self.assertEqual(os.listdir(full), [], "no partial file")

    def test_e_key_writes_both_models_into_the_screenshots_folder(self):
        v = self.v
        make_jacksboro_tif(v.work)
        # The first number is taken by a link planted at one of its two names: both models
        # take the next one, and the link leads nowhere still.
        shots = os.path.join(v.work, "screenshots")
        os.mkdir(shots)
        planted = os.path.join(shots, "UlvaroModel0001.glb")
        os.symlink(os.path.join(v.home, "planted"), planted)
        v.start("jacksboro.tif", "-x", "3", "--model-size", "100")
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        v.key("e")
        names = ["UlvaroModel0002.stl", "UlvaroModel0002.glb"]
        for name in names:
            v.wait_stdout("Model written to %s/%s\n" % (shots, name), timeout=120)
        self.assertNotIn("<ERROR>", v.stderr())
        for name in names:
            self.assertEqual(os.stat(os.path.join(shots, name)).st_uid, v.uid)
        self.assertTrue(os.path.islink(planted))
        self.assertFalse(os.path.exists(os.path.join(v.home, "planted")))

        report = self.assert_one_clean_solid(os.path.join(shots, names[0]))
        self.assertAlmostEqual(report["Y"][1] - report["Y"][0], 100.0, delta=0.01,
                               msg="north-south is the longest side")
        # Millimetres for a metre: the longest side, the north-south span of the points, is
        # 100 mm; east-west then follows the ground's proportion.
        self.assert_true_extents(report, 100.0 / (ground_km()[1] * 1000.0 * (ROWS - 1) / ROWS))
        self.assert_valid_glb(os.path.join(shots, names[1]))

        v.key("E")
        v.wait_stdout("Model written to %s/UlvaroModel0003.glb\n" % shots, timeout=120)
        self.assertEqual(v.quit(), 0)
        self.assertEqual(sorted(os.listdir(shots)),
                         ["UlvaroModel0001.glb"] + sorted(names + ["UlvaroModel0003.glb",
                                                                   "UlvaroModel0003.stl"]))
