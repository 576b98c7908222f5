"""`ulvaro FILE` as an ordinary user would run an installed viewer: the executable (with the
cull table maker beside it) in a folder that user cannot write, started from a work folder in a
scratch home of theirs. The file is imported into ~/.cache/ulvaro/ or found there again, the
settings come from ~/.config/ulvaro/, shots go to the work folder's screenshots/, and a file that
cannot be shown is refused before any window exists.
"""

import os
import pwd
import re
import shutil
import subprocess
import time
import unittest

from test_import import pds3_label, write_i16
from viewer import EXE, Display, Viewer, ViewerTest

HERE = os.path.dirname(os.path.abspath(__file__))
JACKSBORO = os.path.join(HERE, "..", "..", "tools", "make_demo", "jacksboro.i16")
MAKE_CULL = os.path.join(os.path.dirname(EXE), "tools", "make_cull", "make_cull") if EXE else ""
# The importer, which the viewer loads from beside itself when it imports.
MODULE = os.path.join(os.path.dirname(EXE), "ulvaro_import.so") if EXE else ""
# nobody: the one account every Debian system has that owns nothing.
OTHER_UID = 65534


def ordinary_user():
    """The command prefix that runs a program as a user who is not root, and that user's id;
    None when no such user can be had."""
    if os.geteuid() != 0:
        return [], os.geteuid()
    if shutil.which("setpriv") is None:
        return None
    try:
        pwd.getpwuid(OTHER_UID)
    except KeyError:
        return None
    return (["setpriv", "--reuid=%d" % OTHER_UID, "--regid=%d" % OTHER_UID, "--clear-groups",
             "--"], OTHER_UID)


def run(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL)


def make_jacksboro_tif(folder, name="jacksboro.tif", extra=()):
    """The README's GeoTIFF of the Jacksboro DEM, georeferenced by gdal_translate."""
    shutil.copy(JACKSBORO, os.path.join(folder, "jacksboro.bil"))
    with open(os.path.join(folder, "jacksboro.hdr"), "w") as f:
        f.write("ncols 403\nnrows 344\nnbits 16\npixeltype signedint\nbyteorder lsbfirst\n")
    run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "-a_ullr", "-84.4129", "36.7337",
         "-84.0771", "36.4471", *extra, "jacksboro.bil", name], folder)


class FileModeViewer(Viewer):
    """One installed-like viewer and the scratch home of the user who runs it."""

    def __init__(self, user):
        super().__init__(None, screenshots=False)
        self.prefix, self.uid = user
        os.chmod(self.dir, 0o755)
        self.bin = self.path("bin")
        os.mkdir(self.bin)
        self.exe = shutil.move(self.exe, os.path.join(self.bin, "ulvaro"))
        shutil.copy2(MODULE, self.bin)
        if os.path.exists(MAKE_CULL):
            shutil.copy2(MAKE_CULL, self.bin)
        self.home = self.path("home")
        self.work = os.path.join(self.home, "terrain")
        os.makedirs(self.work)

    def give_home_to_user(self):
        for root, dirs, files in os.walk(self.home):
            for name in [root] + [os.path.join(root, n) for n in dirs + files]:
                os.lchown(name, self.uid, self.uid)

    def start(self, *args, display=True):
        """Starts `ulvaro ARGS` from the work folder; without a display when display is False,
        so that any glutInit would fail loudly."""
        self.give_home_to_user()
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.pop("DISPLAY", None)
        env["HOME"] = self.home
        if display:
            if self.display is None:
                self.display = Display()
            env["DISPLAY"] = self.display.name
        self.env = env
        for f in (getattr(self, "out", None), getattr(self, "err", None)):
            if f:
                f.close()
        self.out = open(self.path("stdout.txt"), "wb")
        self.err = open(self.path("stderr.txt"), "wb")
        self.proc = subprocess.Popen(self.prefix + [self.exe, *args], cwd=self.work, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err)
        return self

    def cache(self):
        return os.path.join(self.home, ".cache", "ulvaro") + "/"

    def config(self):
        return os.path.join(self.home, ".config", "ulvaro") + "/"


@unittest.skipUnless(shutil.which("gdal_translate"), "gdal-bin is missing")
class FileModeTest(ViewerTest):
    def setUp(self):
        user = ordinary_user()
        if user is None:
            self.skipTest("no user other than root can be had here (setpriv or nobody missing)")
        self.v = FileModeViewer(user)
        self.addCleanup(self.v.close)
        self.addCleanup(self.assert_no_sanitizer_report, self.v)

    def open_and_quit(self, *args, expected=()):
        """Opens the file, waits for the window and the key list, checks the console and leaves
        with Esc; returns standard output."""
        v = self.v
        v.start(*args)
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        out = v.stdout()
        for text in expected:
            self.assertIn(text, out)
        self.assertNotIn("<ERROR>", v.stderr())
        self.assertEqual(v.quit(), 0)
        self.assert_no_sanitizer_report(v)
        return out

    def test_geotiff_imports_once_then_opens_from_the_cache_until_it_changes(self):
        v = self.v
        make_jacksboro_tif(v.work)
        before = sorted(os.listdir(v.bin))
        details = ["\nMesh Size          403 x 344", "\nArea (N S E W)     37 36 -84 -85",
                   "\nTopology(m)        236 -> 1076\n",
                   "\nExact (N S E W)    36.733700 36.447100 -84.077100 -84.412900  "
                   "Radius 6371.0 km\n\n"]

        first = self.open_and_quit("jacksboro.tif", expected=details + [
            "Settings   %s: made Ulvaro.ini with the default settings\n" % v.config(),
            "Shots      %s/screenshots/\n" % v.work,
            "\nLoading %sUlvaro.ini \n" % v.config(),
        ])
        imported = re.search(r"^Importing  jacksboro\.tif into (%s[0-9a-f]{16}/)\n"
                             % re.escape(v.cache()), first, re.M)
        self.assertIsNotNone(imported, first)
        entry = imported.group(1)
        self.assertIn("Loading %sjacksboro/jacksboro.i16 " % entry, first)
        with open(v.config() + "Ulvaro.ini") as f:
            settings = f.read().split("\n")
        self.assertEqual((len(settings), settings[13], settings[14]), (16, "0.02 0.02 0.06", "36"))
        self.assertEqual(os.stat(v.config() + "Ulvaro.ini").st_uid, v.uid)

        second = self.open_and_quit("jacksboro.tif", expected=details + [
            "Cached     jacksboro.tif, imported before into %s\n" % entry,
            "Settings   %s\n" % v.config(),
        ])
        self.assertNotIn("Importing", second)
        # From the banner on, the same dataset gives the same transcript.
        banner = "Ulvaro - Written by Holvenn"
        self.assertEqual(second[second.index(banner):], first[first.index(banner):])

        # The same file rewritten at half the size is a new import.
        os.remove(os.path.join(v.work, "jacksboro.tif"))
        make_jacksboro_tif(v.work, extra=("-outsize", "50%", "50%"))
        third = self.open_and_quit("jacksboro.tif", expected=[
            "Importing  jacksboro.tif into ", "\nMesh Size          201 x 172"])
        self.assertNotIn("Cached", third)
        self.assertEqual(sorted(os.listdir(v.bin)), before, "nothing is written beside the viewer")

    def test_screenshots_go_to_the_folder_it_was_started_in(self):
        v = self.v
        make_jacksboro_tif(v.work)
        v.start("jacksboro.tif", "--flat", "--body", "moon")
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        # The options reach the import, and its radius the viewer.
        self.assertIn("Body       mean radius 1737.4 km, Moon's, from --body", v.stdout())
        self.assertIn("  Radius 1737.4 km\n", v.stdout())
        shot = os.path.join(v.work, "screenshots", "Ulvaro0001.bmp")
        v.key("x")
        deadline = time.time() + 60
        while not os.path.exists(shot) and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(os.path.exists(shot), os.listdir(v.work))
        self.assertEqual(os.stat(shot).st_uid, v.uid)
        self.assertEqual(v.quit(), 0)
        installed = ["ulvaro", "ulvaro_import.so"]
        installed += ["make_cull"] if os.path.exists(MAKE_CULL) else []
        self.assertEqual(sorted(os.listdir(v.bin)), sorted(installed))

    @unittest.skipUnless(os.path.exists(MAKE_CULL), "make_cull was not built")
    def test_pds3_whole_globe_with_its_cull_table(self):
        # The README's product: half-degree counts of 2 m above -9000 m, 0 to 360 east.
        v = self.v
        cols, rows = 720, 360
        write_i16(os.path.join(v.work, "megt.img"),
                  [4000 + 10 * r + c % 60 for r in range(rows) for c in range(cols)],
                  big_endian=True)
        with open(os.path.join(v.work, "megt.lbl"), "w") as f:
            f.write(pds3_label("megt.img", cols, rows, 0.0, 90.0, 2.0, 2.0, -9000.0))
        out = self.open_and_quit("megt.lbl", expected=[
            "Importing  megt.lbl into ",
            "west 0, east 360, north 90, south -90, as a sphere",
            "\nMesh Size          1404 x 1404",
            "\nArea (N S E W)     90 -90 360 0",
        ])
        entry = re.search(r"^Importing  megt\.lbl into (\S+/)\n", out, re.M).group(1)
        self.assertIn("Wrote      %smegt/Mars.cul\n" % entry, out)
        self.assertIn("Loading %smegt/Mars.cul " % entry, out)

    def test_what_cannot_be_shown_is_refused_before_any_window(self):
        v = self.v
        w = v.work
        with open(os.path.join(w, "notes.tif"), "w") as f:
            f.write("not a raster\n")
        # The raw grid with its header but no georeferencing.
        shutil.copy(JACKSBORO, os.path.join(w, "plain.bil"))
        with open(os.path.join(w, "plain.hdr"), "w") as f:
            f.write("ncols 403\nnrows 344\nnbits 16\npixeltype signedint\nbyteorder lsbfirst\n")
        run(["gdal_create", "-q", "-outsize", "8", "8", "-ot", "Int16", "-a_srs", "EPSG:4326",
             "-a_ullr", "0", "1", "1", "0", "-a_nodata", "0", "-burn", "0", "empty.tif"], w)
        os.mkdir(os.path.join(w, "folder.tif"))
        os.mkfifo(os.path.join(w, "pipe.tif"))
        cases = [
            ("notes.tif", 1, "\n<ERROR> cannot open notes.tif as a raster: "),
            ("plain.bil", 1, "\n<ERROR> plain.bil has no georeferencing and no area was given"),
            ("empty.tif", 1, "\n<ERROR> band 1 of empty.tif holds no valid height\n"),
            ("folder.tif", 1, "\n<ERROR> Cannot open folder.tif: it is a folder, not a file\n"),
            ("pipe.tif", 1, "\n<ERROR> Cannot open pipe.tif: it is a FIFO, not a regular file\n"),
            ("missing.tif", 1, "\n<ERROR> Cannot open missing.tif: No such file or directory\n"),
            (["notes.tif", "--size", "1405x10"], 2,
             "\n<ERROR> --size 1405x10 is outside 2 to 1404 a side - see ulvaro --help\n"),
        ]
        for arg, status, message in cases:
            args = arg if isinstance(arg, list) else [arg]
            with self.subTest(" ".join(args)):
                # No display: a window attempted would end in freeglut's own complaint.
                v.start(*args, display=False)
                self.assertEqual(v.wait_exit(), status)
                self.assertIn(message, v.stderr())
                self.assertNotIn("freeglut", v.stderr())
                self.assert_no_sanitizer_report(v)
        self.assertFalse(os.path.exists(v.config()), "no settings are made for a refused file")

    def test_help_and_version_need_no_display(self):
        v = self.v
        v.start("--help", display=False)
        self.assertEqual(v.wait_exit(), 0)
        self.assertTrue(v.stdout().startswith("usage: ulvaro [FILE [options]]\n"))
        v.start("--version", display=False)
        self.assertEqual(v.wait_exit(), 0)
        self.assertRegex(v.stdout(), r"^ulvaro \d+\.\d+\.\d+\n$")


if __name__ == "__main__":
    unittest.main()
