"""`cmake --install` into a scratch prefix: the programs land in bin/, anyone may run them,
they carry no path of the source or build tree, and they work from an unrelated folder with
nothing but the prefix (the importer runs the cull table maker installed beside it). Beside
them the manual pages, which name what each program's --help names, and the desktop entry,
whose MIME types the shared MIME database and the installed types know."""

import fnmatch
import glob
import gzip
import os
import re
import shutil
import stat
import subprocess
import tempfile
import unittest

BUILD = os.environ.get("ULVARO_BUILD_DIR", "")
SOURCE = os.environ.get("ULVARO_SOURCE_DIR", "")
SANITIZED = os.environ.get("ULVARO_SANITIZE") == "1"
PROGRAMS = ("ulvaro", "import_dem", "make_cull", "make_animation")
CULL_BYTES = 3 * 21 * 21 * 234 * 2
# Anything a user's desktop or man reads: each for everyone to read.
PAPERS = ["share/doc/ulvaro/README.md", "share/doc/ulvaro/copyright",
          "share/doc/ulvaro/changelog.gz", "share/applications/ulvaro.desktop",
          "share/icons/hicolor/scalable/apps/ulvaro.svg", "share/mime/packages/ulvaro.xml",
          "lib/ulvaro/ulvaro_import.so"] + ["share/man/man1/%s.1.gz" % p for p in PROGRAMS]
# What the desktop's file manager is handed, and the type it must find the viewer under.
OPENED_FILES = [("elev.tif", "image/tiff"), ("megt.lbl", "application/x-pds3"),
                ("N36W085.hgt", "application/x-srtm-hgt"), ("tiles.vrt", "application/x-gdal-vrt"),
                ("grid.asc", "application/x-esri-ascii-grid"), ("dtm.cub", "application/x-isis3-cube")]
SYSTEM_MIME = "/usr/share/mime/packages/freedesktop.org.xml"
# The options a usage text or a manual page names: -x or --long-name, not a word's hyphen or a
# negative number.
OPTION = re.compile(r"(?<![\w-])--?[a-z][a-z0-9-]*")


def clean_env(home):
    """No display, no XDG folders: what a headless start has."""
    return {"PATH": os.environ.get("PATH", ""), "HOME": home}


def manual_text(path):
    """A gzip'd manual page as troff source, with its escaped hyphens plain."""
    with gzip.open(path, "rt") as f:
        return f.read().replace("\\-", "-")


def section(troff, name):
    """The lines of one .SH section."""
    found = re.search(r"^\.SH %s\n(.*?)(?=^\.SH |\Z)" % re.escape(name), troff, re.S | re.M)
    return found.group(1) if found else ""


def run(args, cwd):
    return subprocess.run(args, cwd=cwd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not BUILD or not SOURCE:
            raise RuntimeError("ULVARO_BUILD_DIR and ULVARO_SOURCE_DIR are not set")
        cls.scratch = tempfile.mkdtemp(prefix="ulvaro-install-")
        cls.prefix = os.path.join(cls.scratch, "prefix")
        done = run(["cmake", "--install", BUILD, "--prefix", cls.prefix], cls.scratch)
        if done.returncode != 0:
            raise AssertionError("cmake --install failed:\n" + done.stdout)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def setUp(self):
        self.work = tempfile.mkdtemp(prefix="work-", dir=self.scratch)

    def test_programs_and_papers_anyone_may_use(self):
        for name, mode in [("bin/%s" % p, stat.S_IROTH | stat.S_IXOTH) for p in PROGRAMS] + [
                (paper, stat.S_IROTH) for paper in PAPERS]:
            with self.subTest(name):
                path = os.path.join(self.prefix, name)
                self.assertTrue(os.path.isfile(path), "%s is not installed" % name)
                self.assertEqual(os.stat(path).st_mode & mode, mode, oct(os.stat(path).st_mode))

    @unittest.skipIf(SANITIZED, "sanitizers keep source locations for their reports")
    def test_no_path_of_the_source_or_build_tree(self):
        trees = {os.path.realpath(SOURCE), os.path.realpath(BUILD), SOURCE, BUILD}
        for program in PROGRAMS:
            with open(os.path.join(self.prefix, "bin", program), "rb") as f:
                data = f.read()
            for tree in trees:
                with self.subTest(program=program, tree=tree):
                    self.assertNotIn(tree.encode(), data)

    def test_tools_answer_from_any_folder_without_a_display(self):
        version = r"^%s \d+\.\d+\.\d+\n$"
        for args, status, text in [
                (["ulvaro", "--help"], 0, "^usage: ulvaro "),
                (["ulvaro", "-h"], 0, "^usage: ulvaro "),
                (["import_dem", "--help"], 0, "^usage: import_dem "),
                (["import_dem", "--version"], 0, version % "import_dem"),
                (["import_dem", "-V"], 2, "unknown option -V"),
                (["make_animation", "--help"], 0, "^usage: make_animation "),
                (["make_cull", "--help"], 0, "^usage: make_cull "),
                (["make_cull", "--version"], 0, version % "make_cull"),
                (["make_cull"], 2, "^usage: make_cull ")]:
            with self.subTest(" ".join(args)):
                done = subprocess.run([os.path.join(self.prefix, "bin", args[0])] + args[1:],
                                      cwd=self.work, env=clean_env(self.work),
                                      stdin=subprocess.DEVNULL, capture_output=True, text=True)
                self.assertEqual(done.returncode, status, done.stdout + done.stderr)
                # Asked for, an answer goes to standard output; a mistake to standard error.
                self.assertRegex(done.stdout if status == 0 else done.stderr, text)

    def test_every_program_tells_the_same_version(self):
        versions = set()
        for program in ("ulvaro", "import_dem", "make_cull"):
            done = subprocess.run([os.path.join(self.prefix, "bin", program), "--version"],
                                  env=clean_env(self.work), capture_output=True, text=True)
            versions.add(done.stdout.split()[-1])
        with open(os.path.join(SOURCE, "CMakeLists.txt")) as f:
            project = re.search(r"project\(Ulvaro VERSION (\S+)", f.read()).group(1)
        self.assertEqual(versions, {project})

    def test_manual_pages_name_the_options_of_each_help(self):
        for program in PROGRAMS:
            with self.subTest(program):
                page = os.path.join(self.prefix, "share", "man", "man1", program + ".1.gz")
                troff = manual_text(page)
                self.assertRegex(troff, r"^\.TH %s 1 " % program.upper())
                done = subprocess.run([os.path.join(self.prefix, "bin", program), "--help"],
                                      env=clean_env(self.work), capture_output=True, text=True)
                self.assertEqual(set(OPTION.findall(section(troff, "OPTIONS"))),
                                 set(OPTION.findall(done.stdout)))
                # groff says nothing about a page it can set cleanly.
                typeset = subprocess.run(["groff", "-man", "-ww", "-z", "-Tutf8"], input=troff,
                                         capture_output=True, text=True)
                self.assertEqual(typeset.stderr, "")

    def test_viewer_manual_lists_the_keys_of_the_readme(self):
        with open(os.path.join(SOURCE, "README.md")) as f:
            readme = f.read()
        table = readme[readme.index("| Key | What it does |"):].split("\n\n")[0]
        readme_keys = [row.split("|")[1].strip().replace("`", "")
                       for row in table.splitlines()[2:]]
        troff = section(manual_text(os.path.join(self.prefix, "share", "man", "man1",
                                                 "ulvaro.1.gz")), "KEYS")
        manual_keys = []
        for entry in re.findall(r"^\.TP[^\n]*\n([^\n]+)", troff, re.M):
            macro, rest = entry.split(None, 1)
            pieces = [q or w for q, w in re.findall(r'"([^"]*)"|(\S+)', rest)]
            # .B sets its words apart; .BR and its kin set their pieces side by side.
            manual_keys.append((" " if macro in (".B", ".I") else "").join(pieces))
        self.assertEqual(manual_keys, readme_keys)

    def test_desktop_entry_opens_the_height_grids_a_file_manager_is_handed(self):
        entry = os.path.join(self.prefix, "share", "applications", "ulvaro.desktop")
        with open(entry) as f:
            fields = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.assertEqual(fields["Exec"], "ulvaro %f")
        self.assertTrue(glob.glob(os.path.join(self.prefix, "share", "icons", "hicolor", "*",
                                               "apps", fields["Icon"] + ".*")))
        offered = fields["MimeType"].rstrip(";").split(";")

        # The system's types and the installed ones, as a desktop's database holds them.
        mime = os.path.join(self.scratch, "mime")
        os.makedirs(os.path.join(mime, "packages"), exist_ok=True)
        shutil.copy(SYSTEM_MIME, os.path.join(mime, "packages"))
        shutil.copy(os.path.join(self.prefix, "share", "mime", "packages", "ulvaro.xml"),
                    os.path.join(mime, "packages"))
        done = run(["update-mime-database", mime], self.scratch)
        self.assertEqual(done.returncode, 0, done.stdout)
        for kind in offered:
            with self.subTest(kind):
                self.assertTrue(os.path.isfile(os.path.join(mime, kind + ".xml")),
                                "no MIME type %s is known" % kind)
        # weight:type:pattern, and :cs after a pattern that is case-sensitive.
        with open(os.path.join(mime, "globs2")) as f:
            globs = [line.split(":") for line in f.read().splitlines()
                     if not line.startswith("#")]
        for name, kind in OPENED_FILES:
            with self.subTest(name):
                self.assertIn(kind, offered)
                self.assertIn(kind, [g[1] for g in globs if fnmatch.fnmatchcase(
                    name if "cs" in g[3:] else name.lower(), g[2])])

    def test_importer_runs_the_cull_maker_beside_it(self):
        # A stand-in in place of the installed make_cull, in a copy of bin/ so that the other
        # tests keep the real one: the importer must run this one, the one beside itself.
        bin_dir = os.path.join(self.work, "bin")
        shutil.copytree(os.path.join(self.prefix, "bin"), bin_dir)
        maker = os.path.join(bin_dir, "make_cull")
        with open(maker, "w") as f:
            f.write('#!/bin/sh\ndata=$(sed -n 2p "$1")\n'
                    'head -c %d /dev/zero > "${data}Mars.cul"\n' % CULL_BYTES)
        os.chmod(maker, 0o755)

        # A whole globe of 10-degree cells, heights rising to the east.
        with open(os.path.join(self.work, "globe.asc"), "w") as f:
            f.write("ncols 36\nnrows 18\nxllcorner -180\nyllcorner -90\ncellsize 10\n")
            for _ in range(18):
                f.write(" ".join(str(100 * c) for c in range(36)) + "\n")
        done = run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "globe.asc", "globe.tif"],
                   self.work)
        self.assertEqual(done.returncode, 0, done.stdout)
        viewer = os.path.join(self.work, "viewer")
        os.mkdir(viewer)
        done = run([os.path.join(bin_dir, "import_dem"), "--viewer", viewer, "globe.tif", "globe"],
                   self.work)
        self.assertEqual(done.returncode, 0, done.stdout)
        cull = os.path.join(viewer, "globe", "Mars.cul")
        self.assertIn("Wrote      %s" % cull, done.stdout)
        self.assertEqual(os.path.getsize(cull), CULL_BYTES)

    def test_installed_viewer_imports_a_file_with_its_installed_module(self):
        # The import runs before any window, so without a display the viewer gets as far as
        # the cache, then stops at the window; the installed module is what imported.
        with open(os.path.join(self.work, "patch.asc"), "w") as f:
            f.write("ncols 20\nnrows 10\nxllcorner 10\nyllcorner 40\ncellsize 0.01\n")
            for r in range(10):
                f.write(" ".join(str(200 + 10 * r + c) for c in range(20)) + "\n")
        done = run(["gdal_translate", "-q", "-a_srs", "EPSG:4326", "patch.asc", "patch.tif"],
                   self.work)
        self.assertEqual(done.returncode, 0, done.stdout)
        home = os.path.join(self.work, "home")
        os.mkdir(home)
        env = {"PATH": os.environ.get("PATH", ""), "HOME": home}
        ulvaro = os.path.join(self.prefix, "bin", "ulvaro")
        done = subprocess.run([ulvaro, "--version"], cwd=self.work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertRegex(done.stdout, r"^ulvaro \d+\.\d+\.\d+\n$")
        done = subprocess.run([ulvaro, "patch.tif"], cwd=self.work, env=env,
                              stdin=subprocess.DEVNULL, capture_output=True, text=True)
        self.assertIn("Importing  patch.tif into %s/.cache/ulvaro/" % home, done.stdout)
        self.assertNotEqual(done.returncode, 0, "no display, so no window")
        # One entry beside the cache's lock file.
        cached = [n for n in os.listdir(os.path.join(home, ".cache", "ulvaro")) if n != "lock"]
        self.assertEqual(len(cached), 1, cached)
        self.assertTrue(os.path.isfile(os.path.join(home, ".cache", "ulvaro", cached[0],
                                                    "patch", "patch.i16")))
        self.assertEqual(os.listdir(os.path.join(self.prefix, "bin")).count("Ulvaro.tmp"), 0,
                         "nothing written beside the installed viewer")


if __name__ == "__main__":
    unittest.main()
