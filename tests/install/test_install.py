"""`cmake --install` into a scratch prefix: the programs land in bin/, anyone may run them,
they carry no path of the source or build tree, and they work from an unrelated folder with
nothing but the prefix (the importer runs the cull table maker installed beside it)."""

import os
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
                ("share/doc/Ulvaro/LICENSE", stat.S_IROTH),
                ("share/doc/Ulvaro/README.md", stat.S_IROTH)]:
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

    def test_tools_answer_from_any_folder(self):
        for args, status, text in [
                (["import_dem", "--help"], 0, "usage: import_dem"),
                (["make_animation", "--help"], 0, "usage: make_animation"),
                (["make_cull"], 2, "usage: make_cull")]:
            with self.subTest(args[0]):
                done = run([os.path.join(self.prefix, "bin", args[0])] + args[1:], self.work)
                self.assertEqual(done.returncode, status, done.stdout)
                self.assertIn(text, done.stdout)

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
