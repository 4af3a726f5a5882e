"""scripts/demo against the bundled sample sites: it keeps its page cache in its own directory,
leaves the user's cache alone, and tells that the run's status 3 is expected."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness


class DemoTest(unittest.TestCase):
    def test_the_demo_keeps_its_cache_and_explains_its_status(self):
        scratch = tempfile.mkdtemp(prefix="tvsched demo ")
        self.addCleanup(shutil.rmtree, scratch)
        home = os.path.join(scratch, "home")
        build_dir = os.path.join(scratch, "build")
        os.mkdir(home)
        env = {name: value for name, value in os.environ.items()
               if name not in ("TVSCHED_CACHE_DIR", "XDG_CACHE_HOME")}
        env.update(HOME=home, TVSCHED_BIN=harness.TVSCHED, TVSCHED_BUILD_DIR=build_dir)
        result = subprocess.run([os.path.join(harness.REPO, "scripts", "demo")], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
        stdout, stderr = result.stdout.decode(), result.stderr.decode()
        self.assertEqual(result.returncode, 0, stderr)

        self.assertIn("tvsched: cannot load ", stderr)
        self.assertRegex(stderr, r"tvsched: \d+ of \d+ pages could not be loaded\n$")
        self.assertEqual(
            stdout.splitlines()[-1],
            'The status 3 and the "cannot load" lines are expected: the sample sites hold dead '
            "links on purpose.")
        self.assertIn("===== schedule.new", stdout)

        workdir = os.path.join(build_dir, "demo")
        self.assertEqual(sorted(os.listdir(workdir)), ["cache", "channels.ini", "schedule.new"])
        self.assertIn("pages.sqlite", os.listdir(os.path.join(workdir, "cache")))
        self.assertEqual(os.listdir(home), [])


if __name__ == "__main__":
    unittest.main()
