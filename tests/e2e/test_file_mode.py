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
import signal
import subprocess
import time
import unittest

from test_import import write_megt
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

    def start(self, *args, display=True, env_extra=None, wrap=()):
        """Starts `ulvaro ARGS` from the work folder; without a display when display is False,
        so that any glutInit would fail loudly. env_extra adds to the environment; wrap is a
        command run as root that runs the rest, the user's command, in its place."""
        self.give_home_to_user()
        env = {k: v for k, v in os.environ.items() if not k.startswith("XDG_")}
        env.pop("DISPLAY", None)
        env["HOME"] = self.home
        env.update(env_extra or {})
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
        self.proc = subprocess.Popen([*wrap, *self.prefix, self.exe, *args], cwd=self.work, env=env,
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err)
        return self

    def cache(self):
        return os.path.join(self.home, ".cache", "ulvaro") + "/"

    def config(self):
        return os.path.join(self.home, ".config", "ulvaro") + "/"


class UserViewerTest(ViewerTest):
    """Each test has self.v, a FileModeViewer of an ordinary user, closed after it."""

    def setUp(self):
        user = ordinary_user()
        if user is None:
            self.skipTest("no user other than root can be had here (setpriv or nobody missing)")
        self.v = FileModeViewer(user)
        self.addCleanup(self.v.close)
        self.addCleanup(self.assert_no_sanitizer_report, self.v)


@unittest.skipUnless(shutil.which("gdal_translate"), "gdal-bin is missing")
class FileModeTest(UserViewerTest):

    def open_and_quit(self, *args, expected=(), env_extra=None):
        """Opens the file, waits for the window and the key list, checks the console and leaves
        with Esc; returns standard output."""
        v = self.v
        v.start(*args, env_extra=env_extra)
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

    def test_a_link_at_screenshots_is_followed_and_the_console_names_where_it_leads(self):
        v = self.v
        make_jacksboro_tif(v.work)
        target = os.path.join(v.home, "pictures", "terrain")
        os.makedirs(target)
        os.symlink(target, os.path.join(v.work, "screenshots"))
        v.start("jacksboro.tif", "--flat")
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        self.assertIn("Shots      %s/ (the link %s/screenshots leads there)\n" % (target, v.work),
                      v.stdout())
        v.key("x")
        shot = os.path.join(target, "Ulvaro0001.bmp")
        deadline = time.time() + 60
        while not os.path.exists(shot) and time.time() < deadline:
            time.sleep(0.2)
        self.assertTrue(os.path.exists(shot), os.listdir(target))
        self.assertEqual(v.quit(), 0)
        self.assertTrue(os.path.islink(os.path.join(v.work, "screenshots")))

    @unittest.skipUnless(os.path.exists(MAKE_CULL), "make_cull was not built")
    def test_pds3_whole_globe_with_its_cull_table(self):
        v = self.v
        write_megt(v.work)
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

    def test_home_and_cache_paths_may_hold_any_character_and_length(self):
        # A launch file line ends at an apostrophe and a line feed; none of these paths is
        # carried in one, so each imports and shows.
        v = self.v
        odd = os.path.join(v.home, "o'brien's\nfolder")
        long_cache = os.path.join(v.home, *(["c" * 250] * 12))
        self.assertGreater(len(long_cache), 3000)
        apostrophe_home = os.path.join(v.home, "o'brien")
        os.mkdir(apostrophe_home)
        make_jacksboro_tif(v.work)
        for what, env, cache in [
                ("an apostrophe in HOME", {"HOME": apostrophe_home},
                 os.path.join(apostrophe_home, ".cache")),
                ("an apostrophe and a line feed", {"XDG_CACHE_HOME": odd}, odd),
                ("over 3000 characters", {"XDG_CACHE_HOME": long_cache}, long_cache)]:
            with self.subTest(what):
                v.start("jacksboro.tif", "--flat", env_extra=env)
                v.wait_window(timeout=240)
                v.wait_stdout("Esc - Quit", timeout=120)
                out = v.stdout()
                entry = os.path.join(cache, "ulvaro") + "/"
                self.assertIn("Importing  jacksboro.tif into %s" % entry, out)
                self.assertIn("\nLoading %s" % entry, out)
                self.assertIn("\nMesh Size          403 x 344", out)
                self.assertNotIn("<ERROR>", v.stderr())
                self.assertEqual(v.quit(), 0)

    def test_an_unusable_folder_variable_is_named(self):
        v = self.v
        make_jacksboro_tif(v.work)
        too_long = "/" + "c" * 3900
        cases = [
            ({"XDG_CACHE_HOME": too_long},
             "\n<ERROR> Cannot find a folder for imports: XDG_CACHE_HOME is 3901 characters long, "
             "more than the "),
            ({"HOME": "relative/home"},
             "\n<ERROR> Cannot find a folder for imports: HOME is \"relative/home\", not an "
             "absolute path, and XDG_CACHE_HOME names no absolute folder either; set "
             "XDG_CACHE_HOME to one\n"),
            ({"XDG_CACHE_HOME": os.path.join(v.home, "cache"), "HOME": "relative/home"},
             "\n<ERROR> Cannot find a folder for the settings: HOME is \"relative/home\", not an "
             "absolute path, and XDG_CONFIG_HOME names no absolute folder either; set "
             "XDG_CONFIG_HOME to one\n"),
        ]
        for env, message in cases:
            with self.subTest(env):
                v.start("jacksboro.tif", display=False, env_extra=env)
                self.assertEqual(v.wait_exit(), 1)
                self.assertIn(message, v.stderr())
                self.assertNotIn("control character", v.stderr())

    def test_a_cache_another_user_wrote_is_not_trusted(self):
        v = self.v
        if v.uid == os.geteuid():
            self.skipTest("needs another user to write the forged cache")
        make_jacksboro_tif(v.work)
        # A folder everyone may write, with the sticky bit, as /tmp is.
        shared = os.path.join(v.dir, "shared")
        os.mkdir(shared)
        os.chmod(shared, 0o1777)
        env = {"XDG_CACHE_HOME": shared}

        # The user's own import, copied by another user (root here) into a cache of theirs at
        # the folder the user's XDG_CACHE_HOME names, with other heights.
        own = {"XDG_CACHE_HOME": os.path.join(v.home, "own")}
        out = self.open_and_quit("jacksboro.tif", "--flat", env_extra=own)
        entry = re.search(r"^Importing  jacksboro\.tif into (\S+/)\n", out, re.M).group(1)
        planted = os.path.join(shared, "ulvaro")
        os.mkdir(planted, 0o755)
        forged = os.path.join(planted, os.path.basename(entry[:-1]))
        shutil.copytree(entry, forged)
        with open(os.path.join(forged, "jacksboro", "jacksboro.i16"), "wb") as f:
            f.write(b"\x00\x10" * (403 * 344))
        run(["chmod", "-R", "a+rX", forged], v.dir)
        v.start("jacksboro.tif", "--flat", display=False, env_extra=env)
        self.assertEqual(v.wait_exit(), 1)
        self.assertIn("\n<ERROR> The cache folder %s/ is owned by another user, so what it holds "
                      "may not be yours; set XDG_CACHE_HOME to a folder of your own\n" % planted,
                      v.stderr())
        self.assertNotIn("Cached", v.stdout())
        shutil.rmtree(planted)

        # The user's own cache, then another user's heights put into its entry.
        out = self.open_and_quit("jacksboro.tif", "--flat", expected=["Importing  "],
                                 env_extra=env)
        entry = re.search(r"^Importing  jacksboro\.tif into (\S+/)\n", out, re.M).group(1)
        heights = os.path.join(entry, "jacksboro", "jacksboro.i16")
        os.remove(heights)
        with open(heights, "wb") as f:
            f.write(b"\x00\x10" * (403 * 344))
        v.start("jacksboro.tif", "--flat", display=False, env_extra=env)
        self.assertEqual(v.wait_exit(), 1)
        self.assertIn("\n<ERROR> The cache entry %s is not used, nor written to: %s is owned by "
                      "another user, so it may not be yours; remove it if it is\n"
                      % (entry, heights), v.stderr())
        self.assertNotIn("Cached", v.stdout())
        with open(heights, "rb") as f:
            self.assertEqual(f.read(4), b"\x00\x10\x00\x10", "never written through")

    def test_a_huge_source_opens_at_once_and_an_interrupted_import_leaves_nothing(self):
        v = self.v
        run(["gdal_create", "-q", "-outsize", "1000000", "1000000", "-ot", "Int16", "-a_srs",
             "EPSG:4326", "-a_ullr", "-10", "10", "10", "-10", "-co", "SPARSE_OK=TRUE", "-co",
             "BIGTIFF=YES", "sparse.tif"], v.work)
        self.open_and_quit("sparse.tif", expected=[
            "Grid       1404 x 1404 points, sampled from 1000000 x 1000000\n",
            "\nMesh Size          1404 x 1404"])

        # Read cell by cell, it would take hours: it says how far it is every second, and
        # Ctrl-C ends it without an entry left behind.
        cache = os.path.join(v.home, "other-cache")
        v.start("sparse.tif", "--read-limit", "1e13", display=False,
                env_extra={"XDG_CACHE_HOME": cache})
        seen = []
        deadline = time.time() + 120
        while len(seen) < 4 and time.time() < deadline and v.proc.poll() is None:
            count = v.stdout().count("\nProgress   ")
            if count > len(seen):
                seen += [time.time()] * (count - len(seen))
            time.sleep(0.05)
        self.assertEqual(len(seen), 4, v.stdout())
        gaps = [b - a for a, b in zip(seen, seen[1:])]
        self.assertLess(max(gaps), 1.9, gaps)
        self.assertIn("\nProgress   reading band 1: 0%\n", v.stdout())
        v.proc.send_signal(signal.SIGINT)
        self.assertEqual(v.wait_exit(), -signal.SIGINT)
        self.assertEqual([n for n in os.listdir(os.path.join(cache, "ulvaro")) if n != "lock"],
                         [], "no entry left")

    def test_help_and_version_need_no_display(self):
        v = self.v
        v.start("--help", display=False)
        self.assertEqual(v.wait_exit(), 0)
        self.assertTrue(v.stdout().startswith("usage: ulvaro [FILE... [options]]\n"))
        v.start("--version", display=False)
        self.assertEqual(v.wait_exit(), 0)
        self.assertRegex(v.stdout(), r"^ulvaro \d+\.\d+\.\d+\n$")


PLANTED_MODULE = r"""
#include <stdio.h>
__attribute__((constructor)) static void planted(void) {
    FILE* f = fopen("%s", "w");
    if (f) fclose(f);
}
"""


@unittest.skipUnless(shutil.which("gdal_translate") and shutil.which("cc"),
                     "gdal-bin or a C compiler is missing")
class PlantedModuleTest(UserViewerTest):
    """A module named like the importer, planted where a viewer that could not tell its own
    folder used to look (the current folder, ../lib/ulvaro/ below it, an empty entry of
    LD_LIBRARY_PATH), never runs: the viewer finds the importer beside itself or refuses."""

    def setUp(self):
        super().setUp()
        v = self.v
        make_jacksboro_tif(v.work)
        self.marker = os.path.join(v.work, "planted-module-ran")
        source = os.path.join(v.dir, "planted.c")
        with open(source, "w") as f:
            f.write(PLANTED_MODULE % self.marker)
        os.makedirs(os.path.join(v.home, "lib", "ulvaro"))
        for place in (os.path.join(v.work, "ulvaro_import.so"),
                      os.path.join(v.home, "lib", "ulvaro", "ulvaro_import.so")):
            run(["cc", "-shared", "-fPIC", "-o", place, source], v.dir)
        # The library path's empty entry is the current folder.
        self.env = {"LD_LIBRARY_PATH": ":"}

    def move_viewer(self, folder, with_module):
        v = self.v
        os.makedirs(folder)
        for name in ["ulvaro"] + (["ulvaro_import.so"] if with_module else []):
            shutil.move(os.path.join(os.path.dirname(v.exe), name), folder)
        v.exe = os.path.join(folder, "ulvaro")

    def test_a_viewer_at_a_path_past_1024_characters_finds_its_own_module_or_none(self):
        v = self.v
        deep = os.path.join(v.bin, *(["d" * 200] * 6))
        self.assertGreater(len(deep), 1024)
        self.move_viewer(deep, with_module=True)
        v.start("jacksboro.tif", "--flat", env_extra=self.env)
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        self.assertIn("\nMesh Size          403 x 344", v.stdout())
        self.assertEqual(v.quit(), 0)
        self.assertFalse(os.path.exists(self.marker), "the planted module ran")

        os.remove(os.path.join(deep, "ulvaro_import.so"))
        v.start("jacksboro.tif", "--sphere", display=False, env_extra=self.env)
        self.assertEqual(v.wait_exit(), 1)
        self.assertIn("\n<ERROR> Cannot find the importer ulvaro_import.so beside %s/ulvaro or in "
                      "%s/../lib/ulvaro/\n" % (deep, deep), v.stderr())
        self.assertFalse(os.path.exists(self.marker), "the planted module ran")

    @unittest.skipUnless(os.geteuid() == 0 and shutil.which("unshare"), "needs root and unshare")
    def test_without_proc_the_viewer_refuses_instead_of_guessing(self):
        v = self.v
        probe = subprocess.run(["unshare", "-m", "sh", "-c", "umount -l /proc"],
                               stderr=subprocess.DEVNULL)
        if probe.returncode != 0:
            self.skipTest("cannot unmount /proc in a mount namespace here")
        # /proc gone, the viewer's path cannot be read; the user's command runs in its place.
        wrap = ["unshare", "-m", "sh", "-c", 'umount -l /proc && exec "$@"', "sh"]
        v.start("jacksboro.tif", display=False, env_extra=self.env, wrap=wrap)
        self.assertEqual(v.wait_exit(), 1)
        self.assertIn("\n<ERROR> Cannot find the importer: the system does not say where the "
                      "viewer is (is /proc mounted?), and ", v.stderr())
        self.assertFalse(os.path.exists(self.marker), "the planted module ran")


if __name__ == "__main__":
    unittest.main()
