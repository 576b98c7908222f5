"""Bad input through the real program: malformed files the viewer reads and folders it cannot
write, each case a row of docs/bad-input.md that the unit tests do not already take through a
running viewer. A refused file stops the viewer with its message, a key press and status 1; an
odd but usable one loads, draws and quits with status 0; a shot that cannot be stored leaves no
file behind and the viewer runs on."""

import os
import resource
import signal
import struct
import subprocess
import time
import unittest

from viewer import Display, Viewer, ViewerTest, launch_text, pixel, settings_text, write_raw

COLS, ROWS = 48, 40
INT_MIN, INT_MAX = -2 ** 31, 2 ** 31 - 1


def globe(v, name="crater", description="Globe -180 180 90 -90 0 0 0 0 0 0 0\n", raw=None,
          ext="raw"):
    """A small whole globe with heights -1390..1350 beside the viewer."""
    if raw is None:
        write_raw(v.path(name + "." + ext), COLS, ROWS, lambda c, r: -1000 + 50 * c - 10 * r)
    else:
        with open(v.path(name + "." + ext), "wb") as f:
            f.write(raw)
    with open(v.path(name + ".ini"), "w") as f:
        f.write(description)


def wait_for(condition, timeout=20):
    deadline = time.time() + timeout
    while not condition() and time.time() < deadline:
        time.sleep(0.1)


def read_text(path):
    """The file's text, or "" while it does not exist."""
    try:
        with open(path) as f:
            return f.read()
    except OSError:
        return ""


def launch(v, low=-500, mid=0, high=1000, sea=-32000, exaggeration=4, cols=COLS, rows=ROWS,
           sphere=1, name="crater", ext="raw"):
    return launch_text(name, v.dir + "/", low, mid, high, sea, exaggeration, cols, rows, sphere,
                       ext)


def grey_bmp(cols, rows, kind=b"BM"):
    """An 8-bit BMP height image with a grey palette, bottom row first."""
    stride = (cols + 3) & ~3
    pixels = b"".join(bytes((c * 5 + r) & 255 for c in range(cols)) + b"\0" * (stride - cols)
                      for r in range(rows))
    palette = b"".join(bytes((i, i, i, 0)) for i in range(256))
    offset = 54 + len(palette)
    header = kind + struct.pack("<IHHIIiiHHIIiiII", offset + len(pixels), 0, 0, offset, 40, cols,
                                rows, 1, 8, 0, len(pixels), 0, 0, 256, 0)
    return header + palette + pixels


class LimitedViewer(Viewer):
    """A viewer started as another user or with a file-size limit: as root, a folder's
    permissions do not stop writes, and a full disk is simulated where no small file system
    can be mounted."""

    def __init__(self, *args, user=None, file_limit=None, **kwargs):
        super().__init__(*args, **kwargs)
        self.user = user
        self.file_limit = file_limit

    def limit(self):
        if self.file_limit is not None:
            # Past the limit a write fails with EFBIG instead of killing the process.
            signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
            resource.setrlimit(resource.RLIMIT_FSIZE, (self.file_limit, self.file_limit))
        if self.user is not None:
            os.setgid(self.user)
            os.setuid(self.user)

    def start(self):
        self.display = Display()
        self.env = dict(os.environ, DISPLAY=self.display.name)
        self.out = open(self.path("stdout.txt"), "wb")
        self.err = open(self.path("stderr.txt"), "wb")
        self.proc = subprocess.Popen([self.exe], cwd=self.dir, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=self.out, stderr=self.err,
                                     preexec_fn=self.limit)
        return self


class RefusedFilesTest(ViewerTest):
    """Files the viewer refuses: the message on standard error, a wait for a key, status 1."""

    def assert_refused(self, v, message):
        v.start()
        deadline = time.time() + 20
        while not v.stderr().endswith(message) and time.time() < deadline:
            self.assertIsNone(v.proc.poll(), "exited without waiting: %r" % v.stderr())
            time.sleep(0.1)
        self.assertEqual(v.stderr(), message)
        time.sleep(0.3)
        self.assertIsNone(v.proc.poll(), "exited without waiting for a key")
        v.press_console_key()
        self.assertEqual(v.wait_exit(), 1)

    def test_launch_files(self):
        tail = "\n1\n2\n3\n4\n5\n8\n8\n1\nraw\n"
        cases = [
            ("empty", "", "holds 0 of its 11 values"),
            ("empty first line", "\ncrater\n/d/" + tail, "holds 0 of its 11 values"),
            ("a word for a number", "crater\n/d/\n1\n2\nlow\n4\n5\n8\n8\n1\nraw\n",
             "holds 4 of its 11 values"),
            ("a number past int", "crater\n/d/\n1\n2\n3\n4\n99999999999\n8\n8\n1\nraw\n",
             "holds 6 of its 11 values"),
            ("no extension", "crater\n/d/\n1\n2\n3\n4\n5\n8\n8\n1\n", "holds 10 of its 11 values"),
            ("zero columns", "crater\n/d/\n1\n2\n3\n4\n5\n0\n8\n1\nraw\n",
             "grid 0 x 8, each side must be 2 to 1404 points"),
            ("negative rows", "crater\n/d/\n1\n2\n3\n4\n5\n8\n-8\n1\nraw\n",
             "grid 8 x -8, each side must be 2 to 1404 points"),
            ("one row", "crater\n/d/\n1\n2\n3\n4\n5\n8\n1\n1\nraw\n",
             "grid 8 x 1, each side must be 2 to 1404 points"),
            ("1405 rows", "crater\n/d/\n1\n2\n3\n4\n5\n8\n1405\n1\nraw\n",
             "grid 8 x 1405, each side must be 2 to 1404 points"),
            ("a long folder", "crater\n/" + "d" * 4100 + "/" + tail,
             "line 2 is longer than 4095 characters"),
            ("an apostrophe in the folder", "crater\n/d/it's/" + tail, "holds 2 of its 11 values"),
            ("the last value past the first 16 KiB", "crater\n/d/" + tail[:-4] + "\n" * 17000
             + "raw\n", "holds 10 of its 11 values"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                v = self.viewer(text, settings=settings_text(), stdin="pipe")
                self.assert_refused(v, "\n<ERROR> Ulvaro.tmp %s - Press any key" % message)
                self.assertIsNone(v.find_window())
                self.assertEqual(v.stdout(), "")
                v.display.close()  # one display at a time

    def test_crlf_launch_file_names_files_that_do_not_exist(self):
        # The CR of each line end of a file saved on Windows goes, so the missing dataset is
        # named as written.
        v = self.viewer(None, settings=settings_text(), stdin="pipe")
        globe(v)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v, name="nowhere").replace("\n", "\r\n"))
        self.assert_refused(v, "\n<ERROR> Cannot open file - Press any key")
        self.assertIn("Loading %s/nowhere.ini \n" % v.dir, v.stdout())

    def test_descriptions(self):
        path = "%s/crater.ini"
        cases = [
            ("a word longer than what is read", "A" * 5000 + " -180 180 90 -90\n",
             "holds 1 of the 5 values an area needs"),
            ("bounds in words", "Globe west east north south\n",
             "holds 1 of the 5 values an area needs"),
            ("north equal to south", "Area -10 10 7 7 0 0 0 0 0 0 0\n",
             "has north bound 7 equal to south bound 7"),
            ("a P area of the lowest int", "P -2147483648 0 0 0\n",
             "has north bound -2147483648 equal to south bound -2147483648"),
            ("a bound past int", "Area -10 10 4294967333 -10\n",
             "holds 4294967333, which does not fit an integer"),
            ("bounds at the ends of int", "Area -2147483648 2147483647 2147483647 -2147483648\n",
             "has longitude -2147483648 outside -360 to 360"),
            ("a latitude past the pole", "Area -10 10 95 -10\n",
             "has latitude 95 outside -90 to 90"),
            ("a radius of zero in the extras", "Globe -180 180 90 -90\nradius_km=0\n",
             "has radius_km=0, the radius must be a positive number of km"),
            ("exact bounds across the whole degrees", "Area -10 10 10 -10\n"
             "west=-5 east=5 north=-2 south=2\n",
             "has exact north -2.000000 not above exact south 2.000000"),
        ]
        for what, text, message in cases:
            with self.subTest(what):
                v = self.viewer(None, settings=settings_text(), stdin="pipe")
                globe(v, description=text)
                with open(v.path("Ulvaro.tmp"), "w") as f:
                    f.write(launch(v))
                self.assert_refused(v, "\n<ERROR> %s %s - Press any key" % (path % v.dir, message))
                v.display.close()

    def test_raw_heights_too_short(self):
        v = self.viewer(None, settings=settings_text(), stdin="pipe")
        globe(v, raw=b"\x01\x00" * (COLS * ROWS - 1) + b"\x01")
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        self.assert_refused(v, "\n<ERROR> %s/crater.raw ends after %d of its %d heights - Press "
                               "any key" % (v.dir, COLS * ROWS - 1, COLS * ROWS))


class AcceptedOddValuesTest(ViewerTest):
    """Values that are odd but usable: the viewer loads them, draws and quits normally."""

    def run_viewer(self, v):
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        time.sleep(0.5)
        image = v.capture()
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)
        v.display.close()  # one display at a time, however many cases a test runs
        return image

    def test_extreme_numbers(self):
        cases = [
            ("thresholds at the ends of int", dict(low=INT_MIN, mid=INT_MAX, high=INT_MAX), None),
            ("thresholds upside down", dict(low=1000, mid=0, high=-500), None),
            ("equal thresholds", dict(low=0, mid=0, high=0), None),
            ("sea level below int's reach", dict(sea=INT_MIN), None),
            ("sea level above every point", dict(sea=40000), None),
            ("huge exaggeration", dict(exaggeration=INT_MAX), None),
            ("negative exaggeration", dict(exaggeration=-50), None),
            ("sphere flag 7", dict(sphere=7), None),
            ("east equal to west", {}, "Area 10 10 20 -20"),
            ("a lower-case p area", {}, "p 30 -10 10 5 -5"),
        ]
        for what, numbers, description in cases:
            with self.subTest(what):
                v = self.viewer(None, settings=settings_text())
                globe(v, description=(description or "Globe -180 180 90 -90") + " 0 0 0 0 0 0 0\n")
                with open(v.path("Ulvaro.tmp"), "w") as f:
                    f.write(launch(v, **numbers))
                self.run_viewer(v)

    def test_bmp_whose_type_is_not_bm(self):
        v = self.viewer(None, settings=settings_text())
        globe(v, raw=grey_bmp(COLS, ROWS, kind=b"XX"), ext="BMP")
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v, ext="BMP"))
        self.run_viewer(v)
        self.assertIn("\nTopology(m)        -16000 -> 16000\n", v.stdout())

    def test_missing_texture_map(self):
        # With heights in crater.i16 there is no crater.raw to take the colours from.
        v = self.viewer(None, settings=settings_text())
        globe(v, ext="i16")
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v, ext="i16"))
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        v.key("h")  # no overlay: its rates change by the second
        time.sleep(0.5)
        before = v.capture()
        v.key("0")
        wait_for(lambda: v.stderr() != "")
        time.sleep(0.5)
        self.assertEqual(v.stderr(), "\nCannot find texture map")
        self.assertEqual(v.capture(), before)
        self.assertEqual(v.quit(), 0)

    def test_raw_file_longer_than_the_grid(self):
        v = self.viewer(None, settings=settings_text())
        heights = [(c * 7 + r) % 900 for r in range(ROWS) for c in range(COLS)]
        globe(v, raw=b"".join(h.to_bytes(2, "little", signed=True) for h in heights)
              + b"\x7f\x7f" * 500)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        self.run_viewer(v)
        self.assertIn("\nTopology(m)        1 -> %d\n" % max(heights), v.stdout())


class SettingsFallbackTest(ViewerTest):
    """A settings file read in part: what it gave holds, what it lacks is black or zero."""

    def background(self, settings, shots, warning=""):
        v = self.viewer(None, settings=settings)
        globe(v)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        v.key("h")  # no overlay over the corner
        time.sleep(0.5)
        corner = pixel(v.capture(), 4, 4)
        v.key("x")  # a turn of turnFrames shots, or one shot for a count below 2

        def written():
            return sorted(f for f in os.listdir(v.path("screenshots")) if f.endswith(".bmp"))

        wait_for(lambda: len(written()) >= shots)
        time.sleep(1.0)  # time for any shot too many
        self.assertEqual(v.stderr(), warning % v.path("Ulvaro.ini") if warning else "")
        self.assertEqual(v.quit(), 0)
        v.display.close()
        return corner, written()

    def test_partial_and_out_of_range_settings(self):
        colours = "".join("%g %g %g\n" % (i / 12, i / 12, i / 12) for i in range(13))
        cases = [
            ("whole", colours + "0 0 0.2\n3\n", (0, 0, 51), 3),
            ("a word in a colour line",
             colours.replace("0.5 0.5 0.5", "0.5 grey 0.5") + "0 0 0.2\n3\n", (0, 0, 0), 1),
            ("no turn length", colours + "0 0 0.2\n", (0, 0, 51), 1),
            ("a turn of 0", colours + "0 0 0.2\n0\n", (0, 0, 51), 1),
            ("a negative turn", colours + "0 0 0.2\n-4\n", (0, 0, 51), 1,
             "\n<ERROR> %s turn length -4 is outside 0 to 3600, single shots instead - Press "
             "any key to continue"),
            ("a turn past its bound", colours + "0 0 0.2\n99999999999\n", (0, 0, 51), 1,
             "\n<ERROR> %s turn length 99999999999 is outside 0 to 3600, single shots instead "
             "- Press any key to continue"),
            ("background outside 0..1", colours + "2 -1 nan\n2\n", (255, 0, 0), 2),
            ("only three colours", colours[:colours.index("0.25")], (0, 0, 0), 1),
        ]
        for what, settings, corner, shots, *warning in cases:
            with self.subTest(what):
                seen, files = self.background(settings, shots, *warning)
                self.assertEqual(seen, corner)
                self.assertEqual(len(files), shots, files)


class ScreenshotFailureTest(ViewerTest):
    """Shots that cannot be stored are dropped without a message and without a partial file."""

    def start(self, v):
        globe(v)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")

    def shoot(self, v, listed=None):
        """Presses X; waits until the list file names the shot when there is one to wait for."""
        v.key("x")
        if listed is not None:
            wait_for(lambda: "bmp" in read_text(listed))
        time.sleep(1.0)  # the shot itself is written in the frame after the line
        self.assertIsNone(v.proc.poll(), "the viewer stopped")

    def files(self, v, folder=""):
        return sorted(f for f in os.listdir(v.path(folder)) if f.startswith("Ulvaro")
                      and f not in ("Ulvaro.tmp", "Ulvaro.ini"))

    def limited(self, **kwargs):
        v = LimitedViewer(None, settings=settings_text(frames=1), **kwargs)
        self.addCleanup(v.close)
        return v

    def as_nobody(self):
        """A viewer whose folders can be made unwritable: run as nobody when this is root."""
        if os.geteuid() != 0:
            return self.limited()
        nobody = 65534
        try:
            subprocess.run(["true"], check=True,
                           preexec_fn=lambda: (os.setgid(nobody), os.setuid(nobody)))
        except (OSError, subprocess.SubprocessError):
            self.skipTest("root here cannot run a process as another user")
        v = self.limited(user=nobody)
        os.chown(v.dir, nobody, nobody)
        os.chmod(v.dir, 0o755)
        for name in os.listdir(v.dir):
            os.chmod(v.path(name), 0o755)
        return v

    def test_unwritable_screenshots_folder_falls_back(self):
        v = self.as_nobody()
        os.chmod(v.path("screenshots"), 0o555)
        self.start(v)
        self.shoot(v, listed=v.path("Ulvaro.lst"))
        self.assertEqual(self.files(v, "screenshots"), [])
        self.assertEqual(self.files(v), ["Ulvaro.lst", "Ulvaro0001.bmp"])
        self.assertEqual(os.path.getsize(v.path("Ulvaro0001.bmp")), 54 + 640 * 3 * 640)
        self.assertEqual(v.quit(), 0)
        self.assertEqual(v.stderr(), "")

    def test_no_writable_folder_skips_the_shot(self):
        v = self.as_nobody()
        os.chmod(v.path("screenshots"), 0o555)
        # stdout.txt and stderr.txt are opened before the viewer starts and stay writable.
        self.start(v)
        os.chmod(v.dir, 0o555)
        self.addCleanup(os.chmod, v.dir, 0o755)
        self.shoot(v)
        self.shoot(v)
        self.assertEqual(self.files(v, "screenshots"), [])
        self.assertEqual(self.files(v), [])
        # The presses arrived and were skipped: with the fallback folder writable again the
        # next shot is written there, whole.
        os.chmod(v.dir, 0o755)
        self.shoot(v)
        shots = [name for name in self.files(v) if name.endswith(".bmp")]
        self.assertEqual(len(shots), 1, self.files(v))
        self.assertEqual(os.path.getsize(v.path(shots[0])), 54 + 640 * 3 * 640)
        self.assertEqual(v.quit(), 0)
        self.assertEqual(v.stderr(), "")

    def test_full_disk_leaves_no_partial_file(self):
        # A small file system on the screenshots folder where one can be mounted, else a
        # file-size limit that a shot exceeds and the list file does not.
        v = self.limited()
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs",
                                  v.path("screenshots")], stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL).returncode == 0
        if mounted:
            self.addCleanup(subprocess.run, ["umount", v.path("screenshots")])
        else:
            v.file_limit = 256 * 1024
        self.start(v)
        self.shoot(v, listed=v.path("screenshots/Ulvaro.lst"))
        self.shoot(v, listed=v.path("screenshots/Ulvaro.lst"))
        self.assertEqual(self.files(v, "screenshots"), ["Ulvaro.lst"])
        with open(v.path("screenshots/Ulvaro.lst")) as f:
            self.assertEqual(f.read(), "Ulvaro0002.bmp\n")
        self.assertEqual(self.files(v), [])
        self.assertEqual(v.quit(), 0)
        self.assertEqual(v.stderr(), "")


if __name__ == "__main__":
    unittest.main()
