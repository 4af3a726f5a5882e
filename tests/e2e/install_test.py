"""cmake --install into a DESTDIR: the program, the grabber's name as a link to it, and a man page
that man reads without a warning."""

import filecmp
import os
import shutil
import subprocess
import tempfile
import unittest

import harness

BUILD_DIR = os.path.dirname(os.path.abspath(harness.TVSCHED))
PREFIX = "/usr/local"


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A blank in the name: the link's path must be quoted where the install makes it.
        cls.destdir = tempfile.mkdtemp(prefix="tvsched install ")
        env = dict(os.environ, DESTDIR=cls.destdir)
        cls.install = subprocess.run(["cmake", "--install", BUILD_DIR, "--prefix", PREFIX],
                                     env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                     timeout=120)
        cls.root = cls.destdir + PREFIX

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.destdir)

    def setUp(self):
        self.assertEqual(self.install.returncode, 0, self.install.stdout.decode())

    def test_the_program_is_installed_as_built(self):
        program = os.path.join(self.root, "bin", "tvsched")
        self.assertTrue(os.path.isfile(program) and os.access(program, os.X_OK))
        self.assertTrue(filecmp.cmp(program, harness.TVSCHED, shallow=False))
        result = subprocess.run([program, "--version"], stdout=subprocess.PIPE, timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout.decode(), r"^tvsched \d+\.\d+\.\d+\n$")

    def test_the_grabber_is_a_relative_link_to_the_program(self):
        link = os.path.join(self.root, "bin", "tv_grab_ru_tvsched")
        self.assertTrue(os.path.islink(link))
        # Relative, so that the installed tree can be moved (and DESTDIR is not in it).
        self.assertEqual(os.readlink(link), "tvsched")
        self.assertEqual(os.path.realpath(link),
                         os.path.realpath(os.path.join(self.root, "bin", "tvsched")))
        result = subprocess.run([link, "--capabilities"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, timeout=30)
        self.assertEqual((result.returncode, result.stdout, result.stderr),
                         (0, b"baseline\nmanualconfig\n", b""))

    def test_started_by_the_link_the_program_is_the_grabber(self):
        # A grabber refuses --xmltv before it reads anything; as tvsched this would be a run.
        workdir = tempfile.mkdtemp(dir=self.destdir)
        env = dict(os.environ, TVSCHED_OPERATOR_URL="http://127.0.0.1:1", TVSCHED_RETRY_PAUSE="0",
                   TVSCHED_PAGE_TIMEOUT="1")
        result = subprocess.run([os.path.join(self.root, "bin", "tv_grab_ru_tvsched"),
                                 "--xmltv", "guide.xml"], cwd=workdir, env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=30)
        self.assertEqual(result.returncode, 2, result.stderr)
        self.assertIn(b"a grabber writes its document to standard output", result.stderr)
        self.assertEqual(os.listdir(workdir), [])

    def test_the_man_page_is_installed_and_reads_without_warnings(self):
        page = os.path.join(self.root, "share", "man", "man1", "tvsched.1")
        self.assertTrue(os.path.isfile(page))
        self.assertTrue(filecmp.cmp(page, os.path.join(harness.REPO, "doc", "tvsched.1"),
                                    shallow=False))
        if not shutil.which("man"):
            self.skipTest("man is not installed (Debian package man-db)")
        env = dict(os.environ, MANROFFSEQ="", MANWIDTH="80", LC_ALL="C.UTF-8")
        result = subprocess.run(["man", "--warnings", "-l", page], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
        self.assertEqual((result.returncode, result.stderr.decode()), (0, ""))
        self.assertIn("tv_grab_ru_tvsched", result.stdout.decode())


if __name__ == "__main__":
    unittest.main()
