"""Start-up in a real window: the console transcript, the window, and the error stops."""

import os
import struct
import time
import unittest

from viewer import DEMO_DIR, KEY_LIST, ViewerTest, launch_text, settings_text, spinner, write_raw

COLS, ROWS = 48, 40


def small_dataset(v, name="crater", description="Flat -10 10 10 -10 0 0 0 0 0 0 0\n"):
    """A flat 48 x 40 patch with heights -100..1100."""
    write_raw(v.path(name + ".raw"), COLS, ROWS, lambda c, r: -100 + 25 * c)
    with open(v.path(name + ".ini"), "w") as f:
        f.write(description)


def launch(v, name="crater", ext="raw", cols=COLS, rows=ROWS):
    return launch_text(name, v.dir + "/", -100, 500, 1100, -32000, 2, cols, rows, 0, ext)


def expected_transcript(v, name="crater"):
    d = v.dir + "/"
    return (
        "Ulvaro - Written by Holvenn\n===============================\n\nLOADING"
        "\nLoading %sUlvaro.ini \n" % d
        + "Loading %s%s.ini \n" % (d, name)
        + "Loading %s%s.raw " % (d, name) + spinner(1) + " \b\n"
        + "\nDATASET DETAILS"
        + "\nMesh Size          %d x %d" % (COLS, ROWS)
        + "\nArea (N S E W)     10 -10 10 -10"
        + "\nTopology(m)        -100 -> 1075\n\n"
        + "CALCULATING\n"
        # Positions with the normal factor 2, the normals, then the positions drawn.
        + "Vertices" + spinner(2) + " \b\n"
        + "Lighting" + " \b\n"
        + "Vertices" + spinner(2) + " \b\n"
        + KEY_LIST
    )


class StartupTest(ViewerTest):
    def start_small(self, **kwargs):
        v = self.viewer(None, settings=settings_text(), **kwargs)
        small_dataset(v)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        return v

    def test_window_and_transcript(self):
        v = self.start_small().start()
        v.wait_window()
        self.assertEqual(v.geometry(), (192, 64, 640, 640))
        v.wait_stdout("Esc - Quit")
        time.sleep(0.3)
        self.assertEqual(v.stdout(), expected_transcript(v))
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)

    def test_missing_settings_waits_then_goes_on(self):
        v = self.viewer(None, stdin="pipe")
        small_dataset(v)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        v.start()
        time.sleep(1.5)
        self.assertIsNone(v.proc.poll())
        self.assertEqual(v.stderr(), "\n<ERROR> Cannot open file - Press any key to continue")
        v.press_console_key()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        self.assertEqual(v.quit(), 0)


class DemoGlobeTest(ViewerTest):
    """The full-size globe: cull table, 1404-row reader and both builders on the console."""

    def test_transcript(self):
        with open(os.path.join(DEMO_DIR, "globe.tmp")) as f:
            launch = f.read()
        with open(os.path.join(DEMO_DIR, "..", "Ulvaro.ini")) as f:
            settings = f.read()
        v = self.viewer(launch, settings=settings)
        with open(os.path.join(DEMO_DIR, "MarsDemo.i16"), "rb") as f:
            heights = struct.unpack("<%dh" % (1404 * 1404), f.read())
        low = min(h for h in heights if h != 0)
        high = max(heights)
        d = DEMO_DIR + "/"
        expected = (
            "Ulvaro - Written by Holvenn\n===============================\n\nLOADING"
            + "\nLoading %sUlvaro.ini \n" % (v.dir + "/")
            + "Loading %sMarsDemo.ini \n" % d
            + "Loading %sMars.cul  \b\n" % d
            # 1404 rows: a step after rows 0, 80, ..., 1360.
            + "Loading %sMarsDemo.i16 " % d + spinner(18) + " \b\n"
            + "\nDATASET DETAILS"
            + "\nMesh Size          1404 x 1404"
            + "\nArea (N S E W)     90 -90 180 -180"
            + "\nTopology(m)        %d -> %d\n\n" % (low, high)
            + "CALCULATING\n"
            # Columns 0, 40, ..., 1400; then normals after columns 100, ..., 1400.
            + "Vertices" + spinner(36) + " \b\n"
            + "Lighting" + spinner(14) + " \b\n"
            + "Vertices" + spinner(36) + " \b\n"
            + KEY_LIST
        )
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        time.sleep(0.3)
        self.assertEqual(v.stdout(), expected)
        self.assertEqual(v.stderr(), "")
        self.assertEqual(v.quit(), 0)


class ErrorStopTest(ViewerTest):
    """Each stop prints its message on standard error, waits for a key and exits with 1."""

    def assert_stop(self, v, message, window=True):
        v.start()
        time.sleep(1.0)
        self.assertIsNone(v.proc.poll(), "exited without waiting for a key")
        self.assertTrue(v.stderr().endswith(message), repr(v.stderr()))
        if not window:
            self.assertIsNone(v.find_window())
        v.press_console_key()
        self.assertEqual(v.wait_exit(), 1)

    def test_missing_launch_file(self):
        v = self.viewer(None, settings=settings_text(), stdin="pipe")
        message = ("\n<ERROR> Cannot open Ulvaro.tmp in %s/ - to view a terrain file, run "
                   "ulvaro FILE - Press any key" % os.path.realpath(v.dir))
        self.assert_stop(v, message, window=False)
        self.assertEqual(v.stderr(), message)
        self.assertEqual(v.stdout(), "")

    def test_missing_description(self):
        v = self.viewer(None, settings=settings_text(), stdin="pipe")
        write_raw(v.path("crater.raw"), COLS, ROWS, lambda c, r: 0)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v))
        self.assert_stop(v, "\n<ERROR> Cannot open file - Press any key")

    def test_missing_height_file(self):
        v = self.viewer(None, settings=settings_text(), stdin="pipe")
        small_dataset(v)
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch(v, name="crater", ext="i16"))
        self.assert_stop(v, "\n<ERROR> Cannot open file - Press any key")

    def test_bad_launch_files(self):
        cases = [
            ("crater\n", "\n<ERROR> Ulvaro.tmp holds 1 of its 11 values - Press any key"),
            ("it's\n/x/\n1\n2\n3\n4\n5\n6\n7\n8\nraw\n",
             "\n<ERROR> Ulvaro.tmp holds 1 of its 11 values - Press any key"),
            ("a\n/x/\n1\n2\n3\n4\n5\n1405\n7\n0\nraw\n",
             "\n<ERROR> Ulvaro.tmp grid 1405 x 7, each side must be 2 to 1404 points"
             " - Press any key"),
            ("a" * 5000 + "\n/x/\n1\n2\n3\n4\n5\n6\n7\n0\nraw\n",
             "\n<ERROR> Ulvaro.tmp line 1 is longer than 255 characters - Press any key"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                v = self.viewer(text, settings=settings_text(), stdin="pipe")
                self.assert_stop(v, message, window=False)
                self.assertEqual(v.stderr(), message)


if __name__ == "__main__":
    unittest.main()
