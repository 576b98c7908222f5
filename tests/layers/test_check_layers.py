"""scripts/check-layers on small trees: each include it must refuse, and each it must let be."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check-layers")


def check(files):
    """Runs the check on a tree of these files (path: text); returns its status and lines."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            os.makedirs(os.path.join(root, os.path.dirname(path)), exist_ok=True)
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stdout.splitlines()


# Headers every case may include.
TREE = {name: "#pragma once\n" for name in [
    "base/viewer_state.h", "data/grid.h", "mesh/geo.h", "colour/scales.h", "render/frame.h",
    "ui/hud.h", "app/load.h", "tools/import_dem/import.h", "tests/support/vec3.h"]}


class CheckLayersTest(unittest.TestCase):
    def test_upward_and_sideways_includes_are_found_and_downward_ones_pass(self):
        cases = [
            # file, its include, the finding ("" for none)
            ("data/x.cpp", '"ui/hud.h"', "data/x.cpp includes ui/hud.h: ui/ is not below data/"),
            ("base/x.cpp", '"data/grid.h"', "base/x.cpp includes data/grid.h: data/ is not "
                                            "below base/"),
            ("colour/x.cpp", '"../render/frame.h"', "colour/x.cpp includes ../render/frame.h: "
                                                    "render/ is not below colour/"),
            ("render/x.cpp", '"tests/support/vec3.h"', "render/x.cpp includes "
                                                       "tests/support/vec3.h: tests/ is not "
                                                       "below render/"),
            ("ui/x.cpp", '"tools/import_dem/import.h"', "ui/x.cpp includes "
                                                        "tools/import_dem/import.h: "
                                                        "tools/import_dem/ is not below ui/"),
            ("tools/import_dem/x.cpp", '"colour/scales.h"', "tools/import_dem/x.cpp includes "
                                                            "colour/scales.h: colour/ is not "
                                                            "below tools/import_dem/"),
            ("mesh/x.cpp", "<GL/gl.h>", "mesh/x.cpp includes <GL/gl.h>, but mesh/ runs without "
                                        "a window"),
            ("ui/x.cpp", '"base/viewer_state.h"', ""),
            ("ui/x.cpp", "<GL/glut.h>", ""),
            ("app/x.cpp", '"tools/import_dem/import.h"', ""),
            ("tools/import_dem/x.cpp", '"mesh/geo.h"', ""),
            ("tests/ui/x.cpp", '"app/load.h"', ""),
            ("bench/x.cpp", '"tests/support/vec3.h"', ""),
            # A generated header counts in the folder it is generated for.
            ("data/x.cpp", '"base/version.h"', ""),
        ]
        for source, include, finding in cases:
            with self.subTest(source=source, include=include):
                status, lines = check(dict(TREE, **{source: f"#include {include}\n"}))
                self.assertEqual(lines, [finding] if finding else [])
                self.assertEqual(status, 1 if finding else 0)

    def test_a_folder_outside_every_layer_is_named(self):
        status, lines = check(dict(TREE, **{"map/x.cpp": "int x;\n", "docs/notes.md": "\n"}))
        self.assertEqual(lines, ["map/x.cpp is in no layer: add its folder to scripts/check-layers"])
        self.assertEqual(status, 1)


if __name__ == "__main__":
    unittest.main()
