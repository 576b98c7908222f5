"""Runs the real viewer in a real window and looks at what a user would see.

Each Viewer gets its own folder holding a copy of the executable (it finds its launch and
settings files beside itself) and its own private Xvfb display, so tests can run in parallel
without sharing a pointer, a keyboard focus or a window name.
"""

import os
import shutil
import signal
import struct
import subprocess
import tempfile
import time
import unittest

EXE = os.environ.get("ULVARO_EXE", "")
DEMO_DIR = os.environ.get("ULVARO_DEMO_DIR", "")


def spinner(steps):
    """The console text of `steps` progress steps after a reset."""
    marks = ["/\b", "-\b", "\\\b", "|\b"]
    out = ""
    for count in range(1, steps + 1):
        if count % 3 == 0:
            out += "."
        out += marks[count % 4]
    return out


KEY_LIST = (
    "Drag with left mouse button  - Rotate Object\n"
    "Drag with right mouse button - Rotate Light Source\n"
    "Middle mouse button          - Add Distance Marker\n\n"
    "Up Arrow    - Zoom In          Down Arrow  - Zoom Out\n"
    "Right Arrow - Increase Res.    Left Arrow  - Decrease Res.\n\n"
    "A - Automatic Res. On/Off      M - Change Mode (Solid/Mesh/Point)\n"
    "L - Lighting On/Off            S - Specular Lighting On/Off\n"
    "[ - Decrease Light Normals     ] - Increase Light Normals\n"
    "H - Change HUD Mode            D - Directional Light On/Off\n\n"
    "C - Contour lines On/Off       X - Take Screenshot\n"
    "> - Increase Contour Interval  < - Decrease Contour Interval\n"
    "K - Display List of Keys       F - FullScreen mode On/Off\n"
    "0 - Texture Map              1-9 - Change Colour Scale\n\n"
    "F1->F12 - Various Locations (Globe only)\n\n"
    "Esc - Quit\n\n\n\n\n"
)


def launch_text(name, data_dir, low, mid, high, sea, exaggeration, cols, rows, sphere, ext):
    return "%s\n%s\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%d\n%s\n" % (
        name, data_dir, low, mid, high, sea, exaggeration, cols, rows, sphere, ext)


def write_raw(path, cols, rows, height):
    """A raw height grid; height(col, row) gives each value."""
    values = [height(c, r) for r in range(rows) for c in range(cols)]
    with open(path, "wb") as f:
        f.write(struct.pack("<%dh" % len(values), *values))


def settings_text(colours=None, background=(0, 0, 0), frames=36):
    colours = colours or [(i / 12.0, i / 12.0, i / 12.0) for i in range(13)]
    lines = ["%g %g %g" % c for c in colours]
    lines.append("%g %g %g" % background)
    lines.append("%d" % frames)
    return "\n".join(lines) + "\n"


class Display:
    """A private Xvfb server."""

    def __init__(self, width=1280, height=1024, depth=24):
        read_fd, write_fd = os.pipe()
        # -noreset: by default the server starts over whenever its last client leaves (each
        # xdotool call is one), and a viewer connecting during that restart now and then
        # failed to open the display on a busy machine.
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
             "%dx%dx%d" % (width, height, depth), "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_fd)
        number = b""
        with os.fdopen(read_fd, "rb") as r:
            while not number.endswith(b"\n"):
                chunk = r.read(1)
                if not chunk:
                    raise RuntimeError("Xvfb did not start")
                number += chunk
        self.name = ":" + number.decode().strip()

    def close(self):
        self.proc.terminate()
        try:
            self.proc.wait(5)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()


class Viewer:
    """One viewer process in its own folder and on its own display."""

    def __init__(self, launch, files=None, settings=None, stdin="devnull", screenshots=True):
        if not EXE:
            raise RuntimeError("ULVARO_EXE is not set")
        self.dir = tempfile.mkdtemp(prefix="ulvaro-e2e-")
        self.exe = os.path.join(self.dir, "ulvaro")
        shutil.copy2(EXE, self.exe)
        if launch is not None:
            with open(os.path.join(self.dir, "Ulvaro.tmp"), "w") as f:
                f.write(launch)
        if settings is not None:
            with open(os.path.join(self.dir, "Ulvaro.ini"), "w") as f:
                f.write(settings)
        for name, content in (files or {}).items():
            path = os.path.join(self.dir, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb" if isinstance(content, bytes) else "w") as f:
                f.write(content)
        if screenshots:
            os.makedirs(os.path.join(self.dir, "screenshots"))
        self.stdin_mode = stdin
        self.display = None
        self.proc = None
        self.window = None

    def path(self, name):
        return os.path.join(self.dir, name)

    def start(self, depth=24, env=None):
        """Starts the viewer on a display of its own; env adds to its environment."""
        self.display = Display(depth=depth)
        self.env = dict(os.environ, DISPLAY=self.display.name, **(env or {}))
        self.out = open(self.path("stdout.txt"), "wb")
        self.err = open(self.path("stderr.txt"), "wb")
        stdin = subprocess.PIPE if self.stdin_mode == "pipe" else subprocess.DEVNULL
        self.proc = subprocess.Popen([self.exe], cwd=self.dir, env=self.env, stdin=stdin,
                                     stdout=self.out, stderr=self.err)
        return self

    def press_console_key(self):
        """Answers a "Press any key" wait."""
        self.proc.stdin.write(b"k")
        self.proc.stdin.flush()

    def stdout(self):
        with open(self.path("stdout.txt"), "rb") as f:
            return f.read().decode("latin-1")

    def stderr(self):
        with open(self.path("stderr.txt"), "rb") as f:
            return f.read().decode("latin-1")

    def wait_exit(self, timeout=20):
        return self.proc.wait(timeout)

    def wait_stdout(self, text, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if text in self.stdout():
                return
            if self.proc.poll() is not None:
                break
            time.sleep(0.05)
        raise AssertionError("never printed %r; stdout was:\n%s\nstderr:\n%s"
                             % (text, self.stdout(), self.stderr()))

    def xdotool(self, *args):
        return subprocess.run(["xdotool"] + [str(a) for a in args], env=self.env, check=True,
                              stdout=subprocess.PIPE, text=True).stdout

    def find_window(self):
        out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Ulvaro$"],
                             env=self.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True).stdout.split()
        return out[0] if out else None

    def wait_window(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            self.window = self.find_window()
            if self.window:
                return self.window
            if self.proc.poll() is not None:
                raise AssertionError("viewer exited with %d before its window appeared:\n%s"
                                     % (self.proc.returncode, self.stderr()))
            time.sleep(0.1)
        raise AssertionError("no window appeared")

    def geometry(self):
        """(x, y, width, height) of the window."""
        out = subprocess.run(["xwininfo", "-id", self.window], env=self.env,
                             stdout=subprocess.PIPE, text=True, check=True).stdout
        fields = {}
        for line in out.splitlines():
            if ":" in line:
                key, _, value = line.strip().partition(":")
                fields[key.strip()] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def pointer(self, x, y):
        self.xdotool("mousemove", "--window", self.window, x, y)

    def key(self, *keys):
        """Presses keys with the pointer over the window (focus follows the pointer)."""
        w, h = self.geometry()[2:]
        self.pointer(w // 2, h // 2)
        for k in keys:
            self.xdotool("key", k)

    def click(self, button, x, y):
        self.pointer(x, y)
        self.xdotool("click", button)

    def capture(self):
        """The window's pixels as (width, height, bytes of RGB rows, top row first)."""
        xwd = subprocess.run(["xwd", "-silent", "-id", self.window], env=self.env,
                             stdout=subprocess.PIPE, check=True).stdout
        ppm = subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, stdout=subprocess.PIPE,
                             check=True).stdout
        return parse_ppm(ppm)

    def quit(self):
        self.key("Escape")
        return self.wait_exit()

    def close(self):
        if self.proc and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait()
        if self.proc and self.proc.stdin:
            self.proc.stdin.close()
        if self.display:
            self.display.close()
        for f in (getattr(self, "out", None), getattr(self, "err", None)):
            if f:
                f.close()
        if os.environ.get("ULVARO_KEEP_E2E") is None:
            shutil.rmtree(self.dir, ignore_errors=True)


def parse_ppm(data):
    """Parses a binary PPM (P6) into (width, height, rgb bytes)."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            while data[pos:pos + 1] != b"\n":
                pos += 1
            continue
        start = pos
        while not data[pos:pos + 1].isspace():
            pos += 1
        fields.append(data[start:pos])
    assert fields[0] == b"P6", fields[0]
    width, height = int(fields[1]), int(fields[2])
    pos += 1
    return width, height, data[pos:pos + width * height * 3]


def pixel(image, x, y):
    width, _, rgb = image
    i = (y * width + x) * 3
    return tuple(rgb[i:i + 3])


def read_bmp(path):
    """(width, height, rgb bytes top row first) of a 24-bit BMP, checking its layout."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:2] == b"BM"
    size, _, _, offset, header, width, height, planes, bits, compression = struct.unpack(
        "<IHHIIiiHHI", data[2:34])
    assert (header, planes, bits, compression, offset) == (40, 1, 24, 0, 54)
    row = (width * 3 + 3) & ~3
    assert size == len(data) == 54 + row * height, (size, len(data), row, height)
    rgb = bytearray()
    for y in range(height - 1, -1, -1):
        line = data[54 + y * row:54 + y * row + width * 3]
        for x in range(width):
            b, g, r = line[x * 3:x * 3 + 3]
            rgb += bytes((r, g, b))
    return width, height, bytes(rgb)


class ViewerTest(unittest.TestCase):
    """Closes every viewer a test started, even when the test fails, and fails a test whose
    viewer printed a sanitizer report, also when the test itself ended the viewer by force."""

    def viewer(self, *args, **kwargs):
        v = Viewer(*args, **kwargs)
        self.addCleanup(v.close)
        self.addCleanup(self.assert_no_sanitizer_report, v)
        return v

    def assert_no_sanitizer_report(self, v):
        if v.proc is None:
            return
        text = v.stderr()
        for mark in ("runtime error:", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer"):
            self.assertNotIn(mark, text)
