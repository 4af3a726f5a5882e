#!/usr/bin/python3
"""scripts/check-layers over small trees of its own: the project's src/ passes, and an include up
a layer, across a tier or in a circle fails with a line that names it."""

import os
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
CHECK = os.path.join(ROOT, "scripts", "check-layers")


def run(src):
    done = subprocess.run([sys.executable, CHECK, src], capture_output=True, text=True)
    return done.returncode, done.stderr


class CheckLayersTest(unittest.TestCase):
    def tree(self, files):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        for path, text in files.items():
            full = os.path.join(folder.name, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        return folder.name

    def test_the_sources_point_down(self):
        self.assertEqual(run(os.path.join(ROOT, "src")), (0, ""))

    def test_faults(self):
        cases = [
            ("down is fine",
             {"html/a.h": '#include "text/b.h"\n#include <vector>\n', "text/b.h": ""},
             0, ""),
            ("up a layer",
             {"net/a.cc": '#include "net/a.h"\n#include "run/b.h"\n', "net/a.h": "",
              "run/b.h": ""},
             1, "check-layers: net/a.cc: includes run/b.h, up a layer (net may include only "
                "folders below it)\n"),
            ("across a tier",
             {"sites/a.h": '#include "operator/b.h"\n', "operator/b.h": ""},
             1, "check-layers: sites/a.h: includes operator/b.h, across a layer (sites may "
                "include only folders below it)\n"),
            ("a circle inside a folder",
             {"page/a.h": '#include "page/b.h"\n', "page/b.h": '#include "page/c.h"\n',
              "page/c.h": '#include "page/a.h"\n'},
             1, "check-layers: includes in a circle: page/a.h -> page/b.h -> page/c.h -> "
                "page/a.h\n"),
            ("a folder that is no layer",
             {"extra/a.h": ""},
             1, "check-layers: extra/a.h: the folder extra is not a layer of "
                "scripts/check-layers\n"),
        ]
        for name, files, status, lines in cases:
            with self.subTest(name):
                self.assertEqual(run(self.tree(files)), (status, lines))


if __name__ == "__main__":
    unittest.main()
