"""The process around the viewer: standard streams closed or gone, a terminal that is not the
viewer's own, signals during a key wait, inputs that are not files and links planted where
the viewer writes. Each case runs the real viewer."""

import fcntl
import os
import signal
import stat
import subprocess
import termios
import time
import unittest

from viewer import Display, Viewer, ViewerTest, launch_text, settings_text, write_raw

COLS, ROWS = 48, 40
KEY_LIST_END = "Esc - Quit"


def small_globe(v, name="crater"):
    write_raw(v.path(name + ".raw"), COLS, ROWS, lambda c, r: -1000 + 50 * c - 10 * r)
    with open(v.path(name + ".ini"), "w") as f:
        f.write("Globe -180 180 90 -90 0 0 0 0 0 0 0\n")
    with open(v.path("Ulvaro.tmp"), "w") as f:
        f.write(launch_text(name, v.dir + "/", -500, 0, 1000, -32000, 4, COLS, ROWS, 1, "raw"))


def wait_until(condition, timeout=30):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


class ShellViewer(Viewer):
    """A viewer started through a shell command line, "$EXE" standing for its executable, with
    standard output and error in files unless the command redirects them, and standard input
    the given descriptor (a terminal's slave, say) or /dev/null."""

    def start_shell(self, command, stdin=None, terminal=False):
        self.display = Display()
        self.env = dict(os.environ, DISPLAY=self.display.name, EXE=self.exe)
        self.out = open(self.path("stdout.txt"), "wb")
        self.err = open(self.path("stderr.txt"), "wb")

        def own_terminal():
            # The new session takes the terminal on standard input as its controlling one,
            # as a login shell does; its group is then the terminal's foreground group.
            fcntl.ioctl(0, termios.TIOCSCTTY, 0)

        self.proc = subprocess.Popen(
            ["bash", "-c", command], cwd=self.dir, env=self.env,
            stdin=stdin if stdin is not None else subprocess.DEVNULL, stdout=self.out,
            stderr=self.err, start_new_session=terminal,
            preexec_fn=own_terminal if terminal else None)
        return self


class Terminal:
    """A pseudo-terminal; the test holds the master side."""

    def __init__(self):
        self.master, self.slave = os.openpty()

    def modes(self):
        return termios.tcgetattr(self.slave)

    def in_key_mode(self):
        return not self.modes()[3] & termios.ICANON

    def close(self):
        os.close(self.master)
        os.close(self.slave)


class StandardStreamsTest(ViewerTest):
    """Closed or broken standard streams: no hang, no silent death, the window goes on."""

    def shell_viewer(self, settings=True):
        v = ShellViewer(None, settings=settings_text() if settings else None)
        self.addCleanup(v.close)
        self.addCleanup(self.assert_no_sanitizer_report, v)
        return v

    def test_closed_stdin_at_a_fatal_error_exits_at_once(self):
        v = self.shell_viewer()  # no launch file: an error stop before any window
        v.start_shell('exec "$EXE" <&-')
        self.assertEqual(v.wait_exit(timeout=10), 1)
        self.assertEqual(v.stderr(), "\n<ERROR> Cannot open Ulvaro.tmp in %s - to view a terrain "
                         "file, run ulvaro FILE - Press any key" % v.path(""))

    def test_closed_stdin_at_a_continue_wait_brings_the_window_up(self):
        v = self.shell_viewer(settings=False)
        small_globe(v)
        v.start_shell('exec "$EXE" <&-')
        v.wait_window(timeout=30)
        v.wait_stdout(KEY_LIST_END)
        self.assertEqual(v.stderr(), "\n<ERROR> Cannot open file - Press any key to continue")
        self.assertEqual(v.quit(), 0)

    def test_console_gone_leaves_the_window_running(self):
        cases = [
            ("closed stdout and stderr", 'exec "$EXE" >&- 2>&-'),
            # The reader takes the first bytes and leaves; K then writes into a broken pipe.
            ("reader gone", 'exec "$EXE" > >(head -c 1136 >/dev/null; touch reader-done)'),
        ]
        for what, command in cases:
            with self.subTest(what):
                v = self.shell_viewer()
                small_globe(v)
                v.start_shell(command)
                v.wait_window(timeout=30)
                if what == "reader gone":
                    v.key("k")  # enough text for the reader, whatever loading printed
                    self.assertTrue(wait_until(lambda: os.path.exists(v.path("reader-done"))))
                time.sleep(0.5)
                v.key("k", "k")
                time.sleep(0.5)
                self.assertIsNotNone(v.find_window(), "the window went away after K")
                v.key("Escape")
                self.assertEqual(v.wait_exit(), 0, "the viewer did not quit normally")
                v.display.close()


class TerminalTest(ViewerTest):
    """Key waits on a terminal: only the terminal's foreground job uses it, and whatever ends
    the process during a wait leaves the terminal as it found it."""

    def terminal_viewer(self):
        v = ShellViewer(None)  # no settings file: a wait for a key, then loading goes on
        self.addCleanup(v.close)
        self.addCleanup(self.assert_no_sanitizer_report, v)
        small_globe(v)
        t = Terminal()
        self.addCleanup(t.close)
        return v, t

    def test_a_job_that_does_not_own_the_terminal_never_stops_or_hangs(self):
        cases = [
            # A shell with job control runs the viewer as a background job: changing the
            # terminal's modes from there would stop it with SIGTTOU.
            ("background job", 'set -m; "$EXE" & wait $!; echo $? > status', True),
            # Another session's terminal: nobody would ever press a key there for it.
            ("another session", 'setsid --wait "$EXE"; echo $? > status', False),
        ]
        for what, command, terminal in cases:
            with self.subTest(what):
                v, t = self.terminal_viewer()
                before = t.modes()
                v.start_shell(command, stdin=t.slave, terminal=terminal)
                self.assertTrue(wait_until(lambda: KEY_LIST_END in v.stdout()),
                                "never loaded: %r" % v.stderr())
                self.assertIn("Cannot open file - Press any key to continue", v.stderr())
                v.wait_window()
                v.key("Escape")
                self.assertTrue(wait_until(lambda: os.path.exists(v.path("status"))))
                with open(v.path("status")) as f:
                    self.assertEqual(f.read().strip(), "0")
                self.assertEqual(t.modes(), before)
                v.display.close()

    def test_sigint_during_a_wait_restores_the_terminal(self):
        v, t = self.terminal_viewer()
        before = t.modes()
        v.start_shell('exec "$EXE"', stdin=t.slave, terminal=True)
        self.assertTrue(wait_until(t.in_key_mode), "the wait never took the terminal")
        self.assertIn("Press any key to continue", v.stderr())
        v.proc.send_signal(signal.SIGINT)
        self.assertEqual(v.wait_exit(timeout=10), -signal.SIGINT)
        self.assertEqual(t.modes(), before)

    def test_the_key_ending_a_wait_is_taken(self):
        v, t = self.terminal_viewer()
        v.start_shell('exec "$EXE"', stdin=t.slave, terminal=True)
        self.assertTrue(wait_until(t.in_key_mode), "the wait never took the terminal")
        os.write(t.master, b"k")
        v.wait_window()
        v.wait_stdout(KEY_LIST_END)
        # Nothing is left for whoever reads the terminal next. The count of a canonical
        # terminal holds only whole lines, so it is taken in non-canonical mode.
        modes = t.modes()
        modes[3] &= ~termios.ICANON
        termios.tcsetattr(t.slave, termios.TCSANOW, modes)
        self.assertEqual(fcntl.ioctl(t.slave, termios.FIONREAD, b"\0\0\0\0"), b"\0\0\0\0")
        self.assertEqual(v.quit(), 0)


class NotAFileTest(ViewerTest):
    """A FIFO or a folder in place of each file the viewer reads is what a file that cannot be
    opened is: the same message and the same consequence, and no open blocks on a FIFO."""

    def plant(self, v, name, kind):
        path = v.path(name)
        if os.path.lexists(path):
            os.remove(path)
        if kind == "fifo":
            os.mkfifo(path)
        else:
            os.mkdir(path)

    def test_inputs_that_stop_the_viewer(self):
        cases = [
            ("Ulvaro.tmp", "\n<ERROR> Cannot open Ulvaro.tmp in {folder} - to view a terrain "
             "file, run ulvaro FILE - Press any key"),
            ("crater.ini", "\n<ERROR> Cannot open file - Press any key"),
            ("crater.raw", "\n<ERROR> Cannot open file - Press any key"),
        ]
        for name, wanted in cases:
            for kind in ("fifo", "folder"):
                with self.subTest(name=name, kind=kind):
                    v = self.viewer(None, settings=settings_text(), stdin="pipe")
                    message = wanted.format(folder=v.path(""))
                    small_globe(v)
                    self.plant(v, name, kind)
                    v.start()
                    self.assertTrue(wait_until(lambda: v.stderr() == message),
                                    "stderr: %r" % v.stderr())
                    time.sleep(0.3)
                    self.assertIsNone(v.proc.poll(), "exited without waiting for a key")
                    v.press_console_key()
                    self.assertEqual(v.wait_exit(), 1)
                    v.display.close()

    def test_inputs_the_viewer_does_without(self):
        for kind in ("fifo", "folder"):
            with self.subTest(name="Ulvaro.ini", kind=kind):
                v = self.viewer(None, stdin="pipe")
                small_globe(v)
                self.plant(v, "Ulvaro.ini", kind)
                v.start()
                message = "\n<ERROR> Cannot open file - Press any key to continue"
                self.assertTrue(wait_until(lambda: v.stderr() == message), v.stderr())
                v.press_console_key()
                v.wait_window()
                v.wait_stdout(KEY_LIST_END)
                self.assertEqual(v.quit(), 0)
                v.display.close()
            with self.subTest(name="crater.raw as texture map", kind=kind):
                # Heights in crater.i16, so crater.raw is only the texture map.
                v = self.viewer(None, settings=settings_text())
                small_globe(v)
                os.rename(v.path("crater.raw"), v.path("crater.i16"))
                with open(v.path("Ulvaro.tmp")) as f:
                    launch = f.read()
                with open(v.path("Ulvaro.tmp"), "w") as f:
                    f.write(launch.replace("\nraw\n", "\ni16\n"))
                self.plant(v, "crater.raw", kind)
                v.start()
                v.wait_window()
                v.wait_stdout(KEY_LIST_END)
                v.key("0")
                self.assertTrue(wait_until(lambda: v.stderr() != ""))
                self.assertEqual(v.stderr(), "\nCannot find texture map")
                self.assertEqual(v.quit(), 0, "the window froze at the texture key")
                v.display.close()

    def test_cull_table_of_a_full_globe(self):
        for kind in ("fifo", "folder"):
            with self.subTest(kind=kind):
                v = self.viewer(None, settings=settings_text(), stdin="pipe")
                with open(v.path("big.raw"), "wb") as f:
                    f.write((bytes(range(1, 201)) * 19713)[:1404 * 1404 * 2])
                with open(v.path("big.ini"), "w") as f:
                    f.write("Globe -180 180 90 -90 0 0 0 0 0 0 0\n")
                with open(v.path("Ulvaro.tmp"), "w") as f:
                    f.write(launch_text("big", v.dir + "/", -500, 0, 1000, -32000, 4, 1404,
                                        1404, 1, "raw"))
                self.plant(v, "Mars.cul", kind)
                v.start()
                message = "\n<ERROR> Cannot open file - Press any key\n"
                self.assertTrue(wait_until(lambda: v.stderr() == message, 60), v.stderr())
                v.press_console_key()
                v.wait_window(timeout=120)
                v.wait_stdout(KEY_LIST_END, timeout=120)
                self.assertEqual(v.quit(), 0)
                v.display.close()


class PlantedLinksTest(ViewerTest):
    """Links planted at the names a turn writes are replaced by the shots, never followed."""

    def test_shots_and_list_replace_the_links(self):
        v = self.viewer(None, settings=settings_text(frames=2))
        small_globe(v)
        outside = v.path("outside.txt")
        with open(outside, "w") as f:
            f.write("keep")
        shots = v.path("screenshots")
        planted = {
            "Ulvaro0001.bmp": outside,
            "Ulvaro.lst": outside,
            "Ulvaro0002.bmp.part": v.path("created-through-a-link"),
        }
        for name, target in planted.items():
            os.symlink(target, os.path.join(shots, name))
        v.start()
        v.wait_window()
        v.wait_stdout(KEY_LIST_END)
        v.key("x")

        def done():
            with open(os.path.join(shots, "Ulvaro.lst")) as f:
                return f.read() == "Ulvaro0001.bmp\nUlvaro0002.bmp\n" and os.path.isfile(
                    os.path.join(shots, "Ulvaro0002.bmp"))

        self.assertTrue(wait_until(lambda: os.path.isfile(os.path.join(shots, "Ulvaro.lst"))
                                   and done()))
        time.sleep(0.5)
        self.assertEqual(v.quit(), 0)
        with open(outside) as f:
            self.assertEqual(f.read(), "keep")
        self.assertFalse(os.path.lexists(v.path("created-through-a-link")))
        for name in ("Ulvaro0001.bmp", "Ulvaro0002.bmp", "Ulvaro.lst"):
            mode = os.lstat(os.path.join(shots, name)).st_mode
            self.assertTrue(stat.S_ISREG(mode), name)
        for name in ("Ulvaro0001.bmp", "Ulvaro0002.bmp"):
            self.assertEqual(os.path.getsize(os.path.join(shots, name)), 54 + 640 * 3 * 640)
        self.assertEqual(sorted(os.listdir(shots)), ["Ulvaro.lst", "Ulvaro0001.bmp",
                                                     "Ulvaro0002.bmp", "Ulvaro0002.bmp.part"])


if __name__ == "__main__":
    unittest.main()
