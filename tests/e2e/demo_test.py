"""scripts/demo against the bundled sample sites: it keeps its page cache in its own directory,
leaves the user's cache alone, writes and names both guides, tells that the run's status 3 is
expected, and leaves a rerun script that serves the sites again and runs there again with the
user's edit of channels.ini."""

import os
import shutil
import subprocess
import tempfile
import unittest

import harness


class DemoTest(unittest.TestCase):
    def test_the_demo_keeps_its_cache_explains_its_status_and_can_be_run_again(self):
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
        workdir = os.path.join(build_dir, "demo")
        rerun = os.path.join(workdir, "rerun")
        self.assertEqual(stdout.splitlines()[-5:], [
            "The files are in %s: schedule.new (CP1251, LF line ends), channels.ini, and the"
            % workdir,
            "guide as XMLTV in guide.xml and as a web page in guide.html (open it in a browser).",
            'Edit channels.ini ("-" in the first column switches a channel off, in the second its',
            "announces), then run %s to serve the sample sites and run tvsched there again."
            % rerun,
            'The status 3 and the "cannot load" lines are expected: the sample sites hold dead '
            "links on purpose."])
        self.assertIn("===== schedule.new", stdout)
        self.assertIn("===== guide.xml", stdout)

        self.assertEqual(sorted(os.listdir(workdir)), ["cache", "channels.ini", "guide.html",
                                                       "guide.xml", "rerun", "schedule.new"])
        self.assertIn("pages.sqlite", os.listdir(os.path.join(workdir, "cache")))
        self.assertEqual(os.listdir(home), [])
        with open(os.path.join(workdir, "guide.xml"), "rb") as f:
            self.assertIn(b'<channel id="3460.ntvplus.ru">', f.read())
        with open(os.path.join(workdir, "guide.html"), "rb") as f:
            self.assertIn(b"AXN SciFi", f.read())
        with open(os.path.join(workdir, "schedule.new"), "rb") as f:
            self.assertIn(b". AXN SciFi, ", f.read())

        # The user switches AXN SciFi off and runs the demo again, with nothing of the first
        # run's shell: the sites are served again, and the switch takes effect.
        with open(os.path.join(workdir, "channels.ini"), "rb") as f:
            channels = f.read()
        with open(os.path.join(workdir, "channels.ini"), "wb") as f:
            f.write(channels.replace(b"\r\n3460 + +", b"\r\n3460 - +"))
        again = subprocess.run([rerun], env=dict(env, TVSCHED_BIN="", TVSCHED_BUILD_DIR=""),
                               cwd=home, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               timeout=120)
        self.assertEqual(again.returncode, 0, again.stderr.decode())
        self.assertEqual(again.stdout.decode().splitlines()[-5:], stdout.splitlines()[-5:])
        with open(os.path.join(workdir, "channels.ini"), "rb") as f:
            self.assertIn(b"\r\n3460 - +  + ??  AXN SciFi\r\n", f.read())
        with open(os.path.join(workdir, "schedule.new"), "rb") as f:
            schedule = f.read()
        self.assertIn("Первый канал".encode("cp1251"), schedule)
        self.assertNotIn(b"AXN SciFi", schedule)
        with open(os.path.join(workdir, "guide.xml"), "rb") as f:
            self.assertNotIn(b'<channel id="3460.ntvplus.ru">', f.read())
        self.assertEqual(os.listdir(home), [])


if __name__ == "__main__":
    unittest.main()
