"""How frames follow each other, counted at the buffer swap by a probe preloaded into the
viewer: a quiet viewer (the settings' "quiet", or any terrain file opened on the command line)
draws nothing while it is left alone and exactly the frames an input needs, and still draws
frame by frame while something moves; a launch file's dataset is drawn back to back unless the
settings ask otherwise."""

import os
import shutil
import subprocess
import tempfile
import time
import unittest
from unittest import mock

from scenes import BRIGHT_SCALE, write_globe
from test_file_mode import FileModeViewer, make_jacksboro_tif, ordinary_user
from viewer import ViewerTest, settings_text

HERE = os.path.dirname(os.path.abspath(__file__))
PROBE_SOURCE = os.path.join(HERE, "..", "..", "scripts", "probe", "frame_probe.c")
_probe = []


def probe_library():
    """The frame probe, built once per test process, outside any sanitizer."""
    if not _probe:
        folder = tempfile.mkdtemp(prefix="ulvaro-probe-")
        library = os.path.join(folder, "frame_probe.so")
        subprocess.run(["cc", "-shared", "-fPIC", "-O2", "-o", library, PROBE_SOURCE, "-ldl"],
                       check=True)
        os.chmod(folder, 0o755)
        _probe.append(library)
    return _probe[0]


def probe_env(status, library=None):
    # A sanitized viewer wants its runtime first; the probe only wraps the swap.
    asan = os.environ.get("ASAN_OPTIONS", "")
    return {"LD_PRELOAD": library or probe_library(), "ULVARO_PROBE": status,
            "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0"}


def frames_drawn(status):
    try:
        with open(status) as f:
            return int(f.read().split()[0])
    except (OSError, IndexError, ValueError):
        return 0


# The frames a start draws at the least: the coarse first one and four more, then the resting
# one. The window and the key list may come before the first of them.
START_FRAMES = 6


def settled_count(status, least=0, still=1.0, timeout=120):
    """The frame count once it has reached `least` and then stood still for `still` seconds."""
    deadline = time.time() + timeout
    count, since = frames_drawn(status), time.time()
    while time.time() < deadline:
        time.sleep(0.1)
        now = frames_drawn(status)
        if now != count:
            count, since = now, time.time()
        elif count >= least and time.time() - since >= still:
            return count
    raise AssertionError("frames never settled: %d drawn" % count)


class FramesTest(ViewerTest):
    def start_globe(self, settings_tail):
        v = self.viewer(None, settings=settings_text(BRIGHT_SCALE, (0.2, 0.2, 0.4), 4)
                        + settings_tail)
        write_globe(v)
        status = v.path("probe.txt")
        v.start(env=probe_env(status))
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        return v, status

    def test_quiet_viewer_draws_only_what_changes(self):
        v, status = self.start_globe("quiet\n")
        # The overlay off, so that the pointer's moves change nothing on screen.
        v.key("h")
        rest = settled_count(status, START_FRAMES)
        time.sleep(2.0)
        self.assertEqual(frames_drawn(status), rest, "nothing is drawn while nothing changes")

        # Each input draws the frames it needs: one for a colour key, six for a zoom step (its
        # coarse countdown), two for a landmark jump (the jump, then the view it turned to).
        for key, needed in (("c", 1), ("Up", 6), ("F8", 2), ("3", 1)):
            before = settled_count(status)
            v.key(key)
            self.assertEqual(settled_count(status) - before, needed, key)

        # A screenshot turn draws frame by frame, a shot a frame, and the body turns on after it.
        settled_count(status)
        v.key("x")
        deadline = time.time() + 60
        shots = v.path("screenshots")
        while len(os.listdir(shots)) < 5 and time.time() < deadline:
            time.sleep(0.1)
        self.assertEqual(sorted(os.listdir(shots)), ["Ulvaro.lst", "Ulvaro0001.bmp",
                                                      "Ulvaro0002.bmp", "Ulvaro0003.bmp",
                                                      "Ulvaro0004.bmp"])
        spinning = frames_drawn(status)
        time.sleep(1.0)
        self.assertGreater(frames_drawn(status), spinning, "the turn goes on")
        self.assertEqual(v.quit(), 0)

    def test_launch_file_dataset_is_drawn_back_to_back(self):
        for tail in ("", "continuous\n"):
            with self.subTest(settings=tail or "no word"):
                v, status = self.start_globe(tail)
                v.key("h")
                deadline = time.time() + 120
                while frames_drawn(status) < START_FRAMES and time.time() < deadline:
                    time.sleep(0.1)
                before = frames_drawn(status)
                time.sleep(1.5)
                self.assertGreater(frames_drawn(status), before + 2)
                self.assertEqual(v.quit(), 0)


@unittest.skipUnless(shutil.which("gdal_translate"), "gdal-bin is missing")
class FileModeFramesTest(ViewerTest):
    def test_terrain_file_is_quiet_at_rest(self):
        user = ordinary_user()
        if user is None:
            self.skipTest("no user other than root can be had here (setpriv or nobody missing)")
        v = FileModeViewer(user)
        self.addCleanup(v.close)
        self.addCleanup(self.assert_no_sanitizer_report, v)
        make_jacksboro_tif(v.work)
        # Beside the viewer, where the user it runs as can read it.
        library = shutil.copy(probe_library(), v.bin)
        # Made here for the user: the probe opens it in every program the start runs, the
        # one that changes user first.
        status = os.path.join(v.home, "probe.txt")
        open(status, "w").close()
        os.chown(status, v.uid, v.uid)
        with mock.patch.dict(os.environ, probe_env(status, library)):
            v.start("jacksboro.tif")
        v.wait_window(timeout=240)
        v.wait_stdout("Esc - Quit", timeout=120)
        v.key("h")
        rest = settled_count(status, START_FRAMES)
        time.sleep(2.0)
        self.assertEqual(frames_drawn(status), rest)
        v.key("c")
        self.assertEqual(settled_count(status) - rest, 1)
        self.assertEqual(v.quit(), 0)


if __name__ == "__main__":
    unittest.main()
