"""The animation maker on a turn the real viewer recorded, and on lists it must refuse."""

import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

from viewer import ViewerTest, launch_text, settings_text, write_raw

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_ANIMATION = os.path.normpath(os.path.join(HERE, "..", "..", "tools", "make_animation"))
HAVE_FFMPEG = shutil.which("ffmpeg") is not None and shutil.which("ffprobe") is not None


def make_animation(*args):
    return subprocess.run([sys.executable, MAKE_ANIMATION] + [str(a) for a in args],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def gif_delays(path):
    """The delay of each frame of a GIF, in hundredths of a second, as ImageMagick reads it."""
    out = subprocess.run(["identify", "-format", "%T\n", path], stdout=subprocess.PIPE,
                         check=True, text=True).stdout
    return [int(t) for t in out.split()]


def mp4_frames(path):
    out = subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0",
                          "-show_entries", "stream=nb_read_frames", "-of", "csv=p=0", path],
                         stdout=subprocess.PIPE, check=True, text=True).stdout
    return int(out.strip())


class RecordedTurnTest(ViewerTest):
    def test_a_recorded_turn_becomes_a_gif_with_a_frame_per_listed_shot(self):
        frames = 6
        v = self.viewer(None, settings=settings_text(frames=frames))
        write_raw(v.path("hill.raw"), 32, 24, lambda c, r: 40 * (c + r))
        with open(v.path("hill.ini"), "w") as f:
            f.write("Area -10 10 10 -10 0 0 0 0 0 0 0\n")
        with open(v.path("Ulvaro.tmp"), "w") as f:
            f.write(launch_text("hill", v.dir + "/", 0, 1000, 2200, -32000, 2, 32, 24, 0, "raw"))
        v.start()
        v.wait_window()
        v.wait_stdout("Esc - Quit")
        v.key("x")
        shots = v.path("screenshots")
        list_path = os.path.join(shots, "Ulvaro.lst")
        deadline = time.time() + 60
        while time.time() < deadline:
            bmps = [n for n in os.listdir(shots) if n.endswith(".bmp")]
            if len(bmps) == frames and not self.viewer_still_recording(list_path, frames):
                break
            time.sleep(0.2)
        self.assertEqual(v.quit(), 0)
        with open(list_path) as f:
            listed = f.read().split()
        self.assertEqual(len(listed), frames)

        done = make_animation("--fps", 10, shots)
        self.assertEqual(done.returncode, 0, done.stderr)
        gif = os.path.join(shots, "Ulvaro.gif")
        self.assertIn("Wrote %s (%d frames, 10 frames per second)" % (gif, frames), done.stdout)
        self.assertEqual(gif_delays(gif), [10] * frames)
        if HAVE_FFMPEG:
            self.assertEqual(mp4_frames(os.path.join(shots, "Ulvaro.mp4")), frames)
        else:
            self.assertIn("No MP4: ffmpeg is not installed", done.stdout)

    @staticmethod
    def viewer_still_recording(list_path, frames):
        try:
            with open(list_path) as f:
                return len(f.read().split()) < frames
        except OSError:
            return True


class ListFileTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ulvaro-animation-")
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.shots = os.path.join(self.dir, "screenshots")
        os.makedirs(self.shots)

    def shot(self, folder, name, colour):
        subprocess.run(["convert", "-size", "16x12", "xc:" + colour,
                        "BMP3:" + os.path.join(folder, name)], check=True)

    def write_list(self, names):
        with open(os.path.join(self.shots, "Ulvaro.lst"), "w") as f:
            f.write("".join(n + "\n" for n in names))

    def test_frames_follow_the_list_and_its_fallback_folder(self):
        self.shot(self.shots, "Ulvaro0001.bmp", "red")
        self.shot(self.dir, "Ulvaro0002.bmp", "lime")  # the viewer's fallback place
        self.shot(self.shots, "Ulvaro0003.bmp", "blue")
        # Listed out of number order, one twice: the list decides.
        self.write_list(["Ulvaro0003.bmp", "Ulvaro0001.bmp", "Ulvaro0002.bmp", "Ulvaro0003.bmp"])
        out = os.path.join(self.dir, "turn")
        done = make_animation("--no-mp4", "--output", out, self.shots)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(gif_delays(out + ".gif")), 4)
        self.assertFalse(os.path.exists(out + ".mp4"))
        colours = subprocess.run(["convert", out + ".gif", "-format", "%[pixel:p{0,0}]\n",
                                  "info:"], stdout=subprocess.PIPE, check=True, text=True)
        self.assertEqual(colours.stdout.split(),
                         ["srgb(0,0,255)", "srgb(255,0,0)", "srgb(0,255,0)", "srgb(0,0,255)"])

    def test_listed_names_are_the_bytes_the_file_system_holds(self):
        # A name in UTF-8 and one that is not UTF-8 at all, each an existing image.
        names = ["Ülvaro0001.bmp".encode(), b"caf\xe9.bmp"]
        for name, colour in zip(names, ["red", "blue"]):
            self.shot(self.shots, "x.bmp", colour)
            os.rename(os.path.join(self.shots, "x.bmp"), os.path.join(os.fsencode(self.shots),
                                                                      name))
        with open(os.path.join(self.shots, "Ulvaro.lst"), "wb") as f:
            f.write(b"".join(n + b"\n" for n in names))
        done = make_animation("--no-mp4", self.shots)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(gif_delays(os.path.join(self.shots, "Ulvaro.gif"))), 2)
        # One that is missing is named with its odd byte escaped.
        with open(os.path.join(self.shots, "Ulvaro.lst"), "wb") as f:
            f.write(b"na\xefve.bmp\n")
        done = make_animation("--no-mp4", self.shots)
        self.assertEqual(done.returncode, 1)
        self.assertIn("line 1 of %s names na\\xefve.bmp, which is neither in"
                      % os.path.join(self.shots, "Ulvaro.lst"), done.stderr)

    def test_refusals_name_the_problem(self):
        self.shot(self.shots, "Ulvaro0001.bmp", "red")
        list_path = os.path.join(self.shots, "Ulvaro.lst")
        cases = [
            (["Ulvaro0001.bmp", "Ulvaro0002.bmp"],
             "line 2 of %s names Ulvaro0002.bmp, which is neither in" % list_path),
            ([], "the list file %s names no image" % list_path),
            (None, "cannot read the list file %s" % list_path),
            ("fifo", "cannot read the list file %s: not a regular file" % list_path),
            ("folder", "cannot read the list file %s: not a regular file" % list_path),
            # Only plain names of the folder: nothing above it, beside it or anywhere else.
            (["../../x"], "line 1 of %s names '../../x', which is not a plain file name"
             % list_path),
            (["Ulvaro0001.bmp", "/etc/hostname"], "line 2 of %s names '/etc/hostname', which "
             "is not a plain file name" % list_path),
            ([".."], "line 1 of %s names '..', which is not a plain file name" % list_path),
            (["screenshots/Ulvaro0001.bmp"], "line 1 of %s names 'screenshots/Ulvaro0001.bmp', "
             "which is not a plain file name" % list_path),
        ]
        for names, message in cases:
            with self.subTest(names=names):
                if os.path.isdir(list_path):
                    os.rmdir(list_path)
                elif os.path.lexists(list_path):
                    os.remove(list_path)
                if names == "fifo":
                    os.mkfifo(list_path)
                elif names == "folder":
                    os.mkdir(list_path)
                elif names is not None:
                    self.write_list(names)
                done = make_animation(self.shots)
                self.assertEqual(done.returncode, 1)
                self.assertIn("make_animation: " + message, done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.shots, "Ulvaro.gif")))

    def test_frame_rates_outside_the_range_are_refused(self):
        self.shot(self.shots, "Ulvaro0001.bmp", "red")
        self.write_list(["Ulvaro0001.bmp"])
        for fps in ("0.001", "0.09", "101", "nan", "inf", "0"):
            with self.subTest(fps=fps):
                done = make_animation("--fps", fps, self.shots)
                self.assertEqual(done.returncode, 2)
                self.assertIn("is outside 0.1 to 100", done.stderr)
                self.assertFalse(os.path.exists(os.path.join(self.shots, "Ulvaro.gif")))

    def test_gif_delay_is_what_the_rate_says(self):
        self.shot(self.shots, "Ulvaro0001.bmp", "red")
        self.shot(self.shots, "Ulvaro0002.bmp", "blue")
        self.write_list(["Ulvaro0001.bmp", "Ulvaro0002.bmp"])
        gif = os.path.join(self.shots, "Ulvaro.gif")
        cases = [("0.1", 1000, "0.1"), ("100", 1, "100"), ("12", 8, "12.5"), ("7", 14, "7.14286")]
        for fps, delay, shown in cases:
            with self.subTest(fps=fps):
                done = make_animation("--no-mp4", "--fps", fps, self.shots)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(gif_delays(gif), [delay, delay])
                self.assertIn("(2 frames, %s frames per second)" % shown, done.stdout)


class AnyListAndFolderTest(unittest.TestCase):
    """Lists of any length and folders of any name reach the tools intact, and the
    animations replace a link at their names instead of writing through it."""

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="ulvaro-animation-")
        self.addCleanup(shutil.rmtree, self.dir, True)

    def shots_in(self, name, count, colours=("red", "blue")):
        """A folder called name whose list names count shots, the colours in turn."""
        made = os.path.join(self.dir, "made")  # ImageMagick itself expands "%d" in a name
        os.makedirs(made)
        for i, colour in enumerate(colours, 1):
            subprocess.run(["convert", "-size", "16x12", "xc:" + colour,
                            "BMP3:" + os.path.join(made, "Ulvaro%04d.bmp" % i)], check=True)
        with open(os.path.join(made, "Ulvaro.lst"), "w") as f:
            f.write("".join("Ulvaro%04d.bmp\n" % (i % len(colours) + 1) for i in range(count)))
        shots = os.path.join(self.dir, name)
        os.rename(made, shots)
        return shots

    def test_a_list_longer_than_any_command_line(self):
        # ImageMagick takes minutes for this many frames, so a stand-in convert on PATH
        # records what it was given and writes a GIF-sized file.
        shots = self.shots_in("screenshots", 100000)
        tools = os.path.join(self.dir, "tools")
        os.makedirs(tools)
        with open(os.path.join(tools, "convert"), "w") as f:
            f.write("#!/bin/sh\necho $# > \"%s\"\nfind . -name 'frame*.bmp' | wc -l >> \"%s\"\n"
                    "eval last=\\${$#}\necho GIF > \"$last\"\n"
                    % ((os.path.join(self.dir, "args"),) * 2))
        os.chmod(os.path.join(tools, "convert"), 0o755)
        done = subprocess.run([sys.executable, MAKE_ANIMATION, "--no-mp4", shots],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              env=dict(os.environ, PATH=tools + os.pathsep + os.environ["PATH"]))
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("(100000 frames,", done.stdout)
        with open(os.path.join(self.dir, "args")) as f:
            count, frames = (int(n) for n in f.read().split())
        self.assertLess(count, 10)
        self.assertEqual(frames, 100000)

    def test_a_folder_name_with_expansions_in_it(self):
        # "%d" is a frame number and "[1]" a frame choice to ImageMagick and ffmpeg.
        shots = self.shots_in("shots %d [1] %06d", 3)
        done = make_animation(shots)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(len(gif_delays(os.path.join(shots, "Ulvaro.gif"))), 3)
        if HAVE_FFMPEG:
            self.assertEqual(mp4_frames(os.path.join(shots, "Ulvaro.mp4")), 3)
        self.assertEqual(sorted(n for n in os.listdir(shots) if not n.endswith(".bmp")),
                         ["Ulvaro.gif", "Ulvaro.lst"] + (["Ulvaro.mp4"] if HAVE_FFMPEG else []))

    def test_links_at_the_output_names_are_replaced(self):
        shots = self.shots_in("screenshots", 2)
        outside = os.path.join(self.dir, "outside")
        with open(outside, "w") as f:
            f.write("keep")
        for ext in (".gif", ".mp4"):
            os.symlink(outside, os.path.join(shots, "Ulvaro" + ext))
        done = make_animation(shots)
        self.assertEqual(done.returncode, 0, done.stderr)
        with open(outside) as f:
            self.assertEqual(f.read(), "keep")
        self.assertFalse(os.path.islink(os.path.join(shots, "Ulvaro.gif")))
        self.assertEqual(len(gif_delays(os.path.join(shots, "Ulvaro.gif"))), 2)


if __name__ == "__main__":
    unittest.main()
