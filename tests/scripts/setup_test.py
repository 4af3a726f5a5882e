#!/usr/bin/python3
"""scripts/setup says in one line on stderr what it sets up, before the long first time (the
Debian packages it installs, the first build), and nothing when there is nothing to do. The
package tools and cmake are stand-ins on PATH that write what they were asked on stderr, so that
the test installs and builds nothing."""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SETUP = os.path.join(ROOT, "scripts", "setup")

# Packages named in FAKE_MISSING are not installed; apt-get says what it was asked (sudo, for a
# test run by another user than root, only runs it); cmake makes the build directory's
# build.ninja when it configures one.
STAND_INS = {
    "dpkg-query": 'for last; do :; done\n'
                  'case " $FAKE_MISSING " in *" $last "*) exit 1 ;; esac\n'
                  'printf "install ok installed"\n',
    "apt-get": 'echo "apt-get $*" >&2\n',
    "sudo": 'exec "$@"\n',
    "cmake": 'echo "cmake $1" >&2\n'
             'if [ "$1" = -S ]; then mkdir -p "$4" && touch "$4/build.ninja"; fi\n',
}


class SetupTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.bin = os.path.join(scratch.name, "bin")
        os.mkdir(self.bin)
        for name, body in STAND_INS.items():
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n" + body)
            os.chmod(path, 0o755)
        self.build = os.path.join(scratch.name, "build")

    def setup(self, missing=""):
        env = dict(os.environ, PATH=self.bin + ":/usr/bin:/bin", FAKE_MISSING=missing,
                   TVSCHED_BUILD_DIR=self.build, TVSCHED_CMAKE_ARGS="")
        done = subprocess.run([SETUP], env=env, capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stderr)
        return done.stderr

    def test_the_line_comes_before_the_long_work_and_only_then(self):
        first = self.setup(missing="lintian tidy")
        self.assertEqual(first.splitlines(), [
            "scripts/setup: installing the Debian packages tvsched needs (tidy lintian) and "
            "building tvsched in %s; the first time takes a few minutes" % self.build,
            "apt-get update -qq",
            "apt-get install -y -qq tidy lintian",
            "cmake -S",
            "cmake --build"])
        self.assertEqual(self.setup(missing="tidy").splitlines(), [
            "scripts/setup: installing the Debian packages tvsched needs (tidy); the first time "
            "takes a few minutes",
            "apt-get update -qq",
            "apt-get install -y -qq tidy",
            "cmake --build"])
        os.unlink(os.path.join(self.build, "build.ninja"))
        self.assertEqual(self.setup().splitlines(), [
            "scripts/setup: building tvsched in %s; the first time takes a few minutes"
            % self.build,
            "cmake -S",
            "cmake --build"])
        # Nothing to set up: only the build, which says nothing when nothing changed.
        self.assertEqual(self.setup(), "cmake --build\n")


if __name__ == "__main__":
    unittest.main()
