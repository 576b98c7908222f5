"""The Debian package that `cpack -G DEB` makes of the build: its name and fields, a dependency
for every library its programs load, lintian's verdict, and its unpacked tree, from which the
viewer shows a DEM for a user who is not root. Where CI=true and the test runs as root (a
machine made for the run), apt-get installs it for real and purges it again; elsewhere the
machine is left as it is and the tree is unpacked into a scratch folder."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from test_file_mode import make_jacksboro_tif, ordinary_user  # noqa: E402
from viewer import Display, parse_ppm, pixel  # noqa: E402

BUILD = os.environ.get("ULVARO_BUILD_DIR", "")
PROGRAMS = ("ulvaro", "import_dem", "make_cull", "make_animation")
IN_CI = os.environ.get("CI") == "true" and os.geteuid() == 0
# The default settings' background, which the window shows where there is no terrain.
BACKGROUND = (5, 5, 15)


def run(args, cwd=None, **kwargs):
    return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, **kwargs)


def package_names(field):
    """The package names of a Depends-like field, alternatives included."""
    return {re.match(r"\s*([^\s(]+)", alt).group(1)
            for part in field.split(",") for alt in part.split("|") if alt.strip()}


def owners(paths):
    """For each path, the packages that hold the file under whichever of the names that merged
    /usr gives it dpkg knows; asked of dpkg once, as each question costs a read of its whole
    file list."""
    names = {}
    for path in paths:
        forms = {path, os.path.realpath(path)}
        forms |= {n[len("/usr"):] for n in forms if n.startswith("/usr/")}
        forms |= {"/usr" + n for n in forms if not n.startswith("/usr/")}
        names[path] = forms
    found = {}
    asked = sorted(set().union(*names.values()))
    for line in run(["dpkg-query", "-S", *asked]).stdout.splitlines():
        held, sep, name = line.partition(": ")
        if sep and name in asked and not held.startswith("diversion by "):
            found[name] = {p.split(":")[0] for p in held.split(", ")}
    return {path: set().union(*(found.get(n, set()) for n in forms))
            for path, forms in names.items()}


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD:
            raise RuntimeError("ULVARO_BUILD_DIR is not set")
        cls.scratch = tempfile.mkdtemp(prefix="ulvaro-package-")
        os.chmod(cls.scratch, 0o755)
        made = run(["cpack", "-G", "DEB", "--config", os.path.join(BUILD, "CPackConfig.cmake"),
                    "-B", os.path.join(cls.scratch, "pack")])
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout)
        done = run([os.path.join(BUILD, "ulvaro"), "--version"])
        cls.version = done.stdout.split()[-1]
        cls.deb = os.path.join(cls.scratch, "pack", "ulvaro_%s_amd64.deb" % cls.version)
        cls.root = os.path.join(cls.scratch, "root")
        done = run(["dpkg-deb", "-x", cls.deb, cls.root])
        if done.returncode != 0:
            raise AssertionError("dpkg-deb -x failed:\n" + done.stdout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "--field", self.deb, name]).stdout.strip()

    def test_fields_name_the_package_and_what_it_runs_on(self):
        info = run(["dpkg-deb", "--info", self.deb])
        self.assertEqual(info.returncode, 0, info.stdout)
        for name, value in [("Package", "ulvaro"), ("Version", self.version),
                            ("Architecture", "amd64"), ("Section", "science")]:
            with self.subTest(name):
                self.assertRegex(info.stdout, r"\n %s: %s\n" % (name, re.escape(value)))
        depends = package_names(self.field("Depends"))
        # GDAL for the importer's module, GLUT and GL for the window, Python for the animations.
        for wanted in (r"libgdal\d+", r"libglut3(\.\d+)?", r"libgl(x0|1)", r"libc6", r"python3"):
            with self.subTest(wanted):
                self.assertTrue([d for d in depends if re.fullmatch(wanted, d)], depends)
        self.assertIn("imagemagick", package_names(self.field("Recommends")))

    def test_every_library_a_program_loads_comes_with_a_dependency(self):
        # What `apt-get install` fetches is what Depends names; a library that no dependency
        # brings would be missing on a fresh machine.
        depends = package_names(self.field("Depends"))
        # The package is for amd64: its programs load the x86-64 copies.
        known = dict(re.findall(r"^\t(\S+) \([^)]*x86-64[^)]*\) => (\S+)$",
                                run(["ldconfig", "-p"]).stdout, re.M))
        elves = [os.path.join(self.root, "usr", "bin", p) for p in PROGRAMS[:3]]
        elves.append(os.path.join(self.root, "usr", "lib", "ulvaro", "ulvaro_import.so"))
        needs = {}
        for elf in elves:
            needs[elf] = re.findall(r"\(NEEDED\)\s+Shared library: \[(\S+)\]",
                                    run(["readelf", "-d", elf]).stdout)
            self.assertTrue(needs[elf], elf)
        held = owners({known[lib] for libs in needs.values() for lib in libs if lib in known})
        for elf, libraries in needs.items():
            for library in libraries:
                with self.subTest(program=os.path.basename(elf), library=library):
                    self.assertIn(library, known, "not on this machine")
                    packages = held[known[library]]
                    self.assertTrue(packages & depends, (packages, sorted(depends)))

    def test_lintian_finds_no_error(self):
        done = run(["lintian", "--fail-on", "error", self.deb])
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertNotRegex(done.stdout, r"(?m)^E: ", done.stdout)

    def test_tree_holds_programs_manual_pages_and_a_valid_desktop_entry(self):
        for path in (["usr/bin/%s" % p for p in PROGRAMS] +
                     ["usr/share/man/man1/%s.1.gz" % p for p in PROGRAMS] +
                     ["usr/lib/ulvaro/ulvaro_import.so", "usr/share/doc/ulvaro/copyright",
                      "usr/share/doc/ulvaro/changelog.gz", "usr/share/mime/packages/ulvaro.xml",
                      "usr/share/icons/hicolor/scalable/apps/ulvaro.svg"]):
            with self.subTest(path):
                self.assertTrue(os.path.isfile(os.path.join(self.root, path)))
        entry = os.path.join(self.root, "usr", "share", "applications", "ulvaro.desktop")
        done = run(["desktop-file-validate", entry])
        self.assertEqual((done.returncode, done.stdout), (0, ""))
        with open(os.path.join(self.root, "usr", "share", "doc", "ulvaro", "copyright")) as f:
            copyright_text = f.read()
        self.assertRegex(copyright_text, r"^Format: https://www\.debian\.org/doc/packaging-"
                                         r"manuals/copyright-format/1\.0/\n")
        self.assertIn("\nLicense: Expat\n Permission is hereby granted", copyright_text)
        self.assertNotIn("jacksboro", copyright_text, "the package holds no demo data")

    def test_unpacked_viewer_shows_a_dem_for_another_user(self):
        self.show_as_another_user(os.path.join(self.root, "usr", "bin", "ulvaro"))

    @unittest.skipUnless(IN_CI, "installs only on a CI machine (CI=true, as root)")
    def test_apt_installs_it_and_anyone_runs_it_from_the_path(self):
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        apt = ["apt-get", "-y", "-q", "-o", "DPkg::Lock::Timeout=120"]
        self.addCleanup(run, apt + ["purge", "ulvaro"], env=env)
        done = run(apt + ["install", self.deb], env=env)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertEqual(shutil.which("ulvaro"), "/usr/bin/ulvaro")
        self.show_as_another_user("ulvaro")
        done = run(apt + ["purge", "ulvaro"], env=env)
        self.assertEqual(done.returncode, 0, done.stdout)
        self.assertFalse(os.path.exists("/usr/bin/ulvaro"))
        self.assertFalse(os.path.exists("/usr/lib/ulvaro"))

    def show_as_another_user(self, ulvaro):
        """`ulvaro jacksboro.tif` by a user who owns only a scratch home: it imports the file
        with the module it came with, opens a window showing the terrain and quits with Esc."""
        user = ordinary_user()
        if user is None:
            self.skipTest("no user other than root can be had here (setpriv or nobody missing)")
        prefix, uid = user
        home = tempfile.mkdtemp(prefix="home-", dir=self.scratch)
        make_jacksboro_tif(home)
        for name in [home] + [os.path.join(home, n) for n in os.listdir(home)]:
            os.lchown(name, uid, uid)
        display = Display()
        self.addCleanup(display.close)
        env = {"PATH": os.environ.get("PATH", ""), "HOME": home, "DISPLAY": display.name}
        log = os.path.join(home, "console.txt")
        with open(log, "wb") as out:
            viewer = subprocess.Popen(prefix + [ulvaro, "jacksboro.tif"], cwd=home, env=env,
                                      stdin=subprocess.DEVNULL, stdout=out,
                                      stderr=subprocess.STDOUT)
        self.addCleanup(lambda: viewer.poll() is None and (viewer.kill(), viewer.wait()))

        def console():
            with open(log, encoding="latin-1") as f:
                return f.read()

        def xdotool(*args):
            return run(["xdotool", *map(str, args)], env=env).stdout.split()

        deadline = time.time() + 120
        while "Esc - Quit" not in console() or not xdotool("search", "--onlyvisible", "--name",
                                                            "^Ulvaro$"):
            self.assertIsNone(viewer.poll(), console())
            self.assertLess(time.time(), deadline, console())
            time.sleep(0.1)
        self.assertRegex(console(), r"Importing  jacksboro\.tif into %s/\.cache/ulvaro/"
                         % re.escape(home))
        self.assertIn("\nTopology(m)        236 -> 1076\n", console())
        window = xdotool("search", "--onlyvisible", "--name", "^Ulvaro$")[0]
        xwd = subprocess.run(["xwd", "-silent", "-id", window], env=env, check=True,
                             stdout=subprocess.PIPE).stdout
        image = parse_ppm(subprocess.run(["convert", "xwd:-", "ppm:-"], input=xwd, check=True,
                                         stdout=subprocess.PIPE).stdout)
        width, height, _ = image
        self.assertNotEqual(pixel(image, width // 2, height // 2), BACKGROUND,
                            "the terrain fills the middle of the window")
        xdotool("mousemove", "--window", window, width // 2, height // 2)
        xdotool("key", "Escape")
        self.assertEqual(viewer.wait(30), 0, console())
        self.assertEqual(os.stat(os.path.join(home, ".config", "ulvaro", "Ulvaro.ini")).st_uid,
                         uid)


if __name__ == "__main__":
    unittest.main()
