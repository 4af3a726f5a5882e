"""cmake --install into a DESTDIR: the program stripped, the grabber's name as a link to it, a
man page under both names that man reads without a warning, and systemd units that systemd takes
and finds where they are; and the Debian package that cpack makes of them, which lintian passes.
The cron lines of README.md name the program where each way of installing puts it."""

import filecmp
import gzip
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

BUILD_DIR = os.path.dirname(os.path.abspath(harness.TVSCHED))
PREFIX = "/usr/local"
CRON_PATH = "/usr/bin:/bin"  # the PATH cron gives its commands
# The channel site definitions, as the program has them compiled in.
SITES = sorted(name for name in os.listdir(os.path.join(harness.REPO, "sites"))
               if name.endswith(".toml"))
# The man page as the build makes it from doc/tvsched.1.in.
DOC = os.path.join(os.path.dirname(harness.TVSCHED), "tvsched.1")


def stripped_copy(program, directory):
    """The program as strip(1) makes it, in directory."""
    copy = os.path.join(directory, "tvsched.stripped")
    subprocess.run(["strip", "-o", copy, program], check=True, timeout=60)
    return copy


def section_names(program):
    out = subprocess.run(["readelf", "--wide", "-S", program], stdout=subprocess.PIPE,
                         check=True, timeout=60).stdout.decode()
    return set(re.findall(r"\]\s+(\.\S+)", out))


UNITS = {"system": ["tv_grab_ru_tvsched.service", "tv_grab_ru_tvsched.timer"],
         "user": ["tv_grab_ru_tvsched.service", "tv_grab_ru_tvsched.timer"]}


def unit_source(manager, name):
    """The unit of the repository that is installed as lib/systemd/MANAGER/NAME."""
    if name.endswith(".timer"):
        return os.path.join(harness.REPO, "contrib", "systemd", name)
    return os.path.join(harness.REPO, "contrib", "systemd", manager, name)


def cron_programs():
    """The programs that the cron lines of README.md start."""
    with open(os.path.join(harness.REPO, "README.md"), encoding="utf-8") as f:
        return re.findall(r"(?m)^    15 5 \* \* \* (\S+) ", f.read())


def assertEnablesTheTimer(test, root):
    """systemctl, pointed at root, finds the units where they were installed and enables the
    timer for the system and for every user (it enables nothing of itself)."""
    for scope in ([], ["--global"]):
        with test.subTest(scope=scope):
            result = subprocess.run(["systemctl", "--root", root, *scope, "enable",
                                     "tv_grab_ru_tvsched.timer"], stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=60)
            test.assertEqual(result.returncode, 0, result.stdout.decode())
            wants = os.path.join(root, "etc", "systemd", "user" if scope else "system",
                                 "timers.target.wants", "tv_grab_ru_tvsched.timer")
            test.assertTrue(os.path.islink(wants), result.stdout.decode())


def assertManPage(test, page):
    """A man page gzipped as Debian has them (best compression, no name or time in the header)
    whose text is the page the build made."""
    with open(page, "rb") as f:
        data = f.read()
    # Header: magic, method, flags (no name), 4 bytes of time (none), 2 = best compression.
    test.assertEqual(data[:4] + data[4:9], b"\x1f\x8b\x08\x00" + b"\0\0\0\0\x02")
    with open(DOC, "rb") as f:
        test.assertEqual(gzip.decompress(data), f.read())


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

    def test_the_program_is_installed_stripped_and_the_built_one_is_not(self):
        program = os.path.join(self.root, "bin", "tvsched")
        self.assertTrue(os.path.isfile(program) and os.access(program, os.X_OK))
        self.assertTrue(filecmp.cmp(program, stripped_copy(harness.TVSCHED, self.destdir),
                                    shallow=False))
        self.assertNotIn(".symtab", section_names(program))
        self.assertIn(".symtab", section_names(harness.TVSCHED))
        self.assertIn(".debug_info", section_names(harness.TVSCHED))
        result = subprocess.run([program, "--version"], stdout=subprocess.PIPE, timeout=30)
        self.assertEqual(result.returncode, 0)
        self.assertRegex(result.stdout.decode(), r"^tvsched \d+\.\d+\.\d+\n$")

    def test_the_site_definitions_are_installed_as_they_are_compiled_in(self):
        sites = os.path.join(self.root, "share", "tvsched", "sites")
        self.assertEqual(sorted(os.listdir(sites)), SITES)
        for name in SITES:
            self.assertTrue(filecmp.cmp(os.path.join(sites, name),
                                        os.path.join(harness.REPO, "sites", name), shallow=False))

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

    def test_the_man_page_is_installed_under_both_names_and_reads_without_warnings(self):
        man_dir = os.path.join(self.root, "share", "man")
        page = os.path.join(man_dir, "man1", "tvsched.1.gz")
        assertManPage(self, page)
        self.assertEqual(os.readlink(os.path.join(man_dir, "man1", "tv_grab_ru_tvsched.1.gz")),
                         "tvsched.1.gz")
        if not shutil.which("man"):
            self.skipTest("man is not installed (Debian package man-db)")
        env = dict(os.environ, MANROFFSEQ="", MANWIDTH="80", LC_ALL="C.UTF-8")
        for args in (["-l", page], ["-M", man_dir, "tv_grab_ru_tvsched"]):
            with self.subTest(args=args):
                result = subprocess.run(["man", "--warnings"] + args, env=env,
                                        stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                        timeout=60)
                self.assertEqual((result.returncode, result.stderr.decode()), (0, ""))
                self.assertIn("tv_grab_ru_tvsched", result.stdout.decode())

    def test_the_systemd_units_are_where_systemd_finds_them_and_systemd_takes_them(self):
        for manager, names in UNITS.items():
            units = os.path.join(self.root, "lib", "systemd", manager)
            self.assertEqual(sorted(os.listdir(units)), names)
            for name in names:
                self.assertTrue(filecmp.cmp(os.path.join(units, name),
                                            unit_source(manager, name), shallow=False))
                with open(os.path.join(units, name)) as f:
                    self.assertNotIn("\nExecStart=/", f.read())  # found on systemd's own path
        self.assertFalse(os.path.exists(os.path.join(self.destdir, "etc")))  # nothing enabled
        if not shutil.which("systemd-analyze"):
            self.skipTest("systemd-analyze is not installed (Debian package systemd)")
        # The grabs as installed here: systemd checks that the program and its man page are
        # there. (Quoted: the directory's name has a blank.)
        grabber = os.path.join(self.root, "bin", "tv_grab_ru_tvsched")
        # A user's manager, as systemd-analyze plays it, needs a runtime folder.
        env = dict(os.environ, MANPATH=os.path.join(self.root, "share", "man"),
                   XDG_RUNTIME_DIR=tempfile.mkdtemp(dir=self.destdir))
        for manager, names in UNITS.items():
            with self.subTest(manager=manager):
                units = tempfile.mkdtemp(dir=self.destdir)
                for name in names:
                    with open(os.path.join(self.root, "lib", "systemd", manager, name)) as f:
                        text = f.read()
                    with open(os.path.join(units, name), "w") as f:
                        f.write(text.replace("\nExecStart=tv_grab_ru_tvsched ",
                                             f'\nExecStart="{grabber}" '))
                result = subprocess.run(
                    ["systemd-analyze", "--" + manager, "verify"] +
                    [os.path.join(units, name) for name in names], env=env,
                    stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
                self.assertEqual((result.returncode, result.stderr.decode()), (0, ""))
        assertEnablesTheTimer(self, self.destdir)
        shutil.rmtree(os.path.join(self.destdir, "etc"))

    def test_the_cron_line_for_an_install_names_the_program_where_it_is(self):
        absolute = [name for name in cron_programs() if name.startswith(PREFIX + "/")]
        self.assertEqual(absolute, [PREFIX + "/bin/tv_grab_ru_tvsched"])
        self.assertTrue(os.path.islink(self.destdir + absolute[0]))


class DebianPackageTest(unittest.TestCase):
    """cpack -G DEB in a scratch directory, its package read with dpkg-deb."""

    # The package's files and links (its directories are checked apart).
    FILES = [
        ("lrwxrwxrwx", "./usr/bin/tv_grab_ru_tvsched -> tvsched"),
        ("-rwxr-xr-x", "./usr/bin/tvsched"),
        ("-rw-r--r--", "./usr/lib/systemd/system/tv_grab_ru_tvsched.service"),
        ("-rw-r--r--", "./usr/lib/systemd/system/tv_grab_ru_tvsched.timer"),
        ("-rw-r--r--", "./usr/lib/systemd/user/tv_grab_ru_tvsched.service"),
        ("-rw-r--r--", "./usr/lib/systemd/user/tv_grab_ru_tvsched.timer"),
        ("-rw-r--r--", "./usr/share/doc/tvsched/changelog.gz"),
        ("-rw-r--r--", "./usr/share/doc/tvsched/copyright"),
        ("-rw-r--r--", "./usr/share/doc/tvsched/sites.md"),
        ("lrwxrwxrwx", "./usr/share/man/man1/tv_grab_ru_tvsched.1.gz -> tvsched.1.gz"),
        ("-rw-r--r--", "./usr/share/man/man1/tvsched.1.gz"),
    ] + [("-rw-r--r--", "./usr/share/tvsched/sites/" + name) for name in SITES]
    # What the program links to, by the packages that hold the libraries.
    LIBRARIES = {"libc6", "libcurl4", "libdate-tz3", "libgcc-s1", "libgumbo1", "libsqlite3-0",
                 "libstdc++6", "libtomlplusplus3", "libxml2"}

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="tvsched package ")
        cls.cpack = subprocess.run(["cpack", "-G", "DEB", "-B", cls.scratch], cwd=BUILD_DIR,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   timeout=300)
        cls.packages = [os.path.join(cls.scratch, name) for name in os.listdir(cls.scratch)
                        if name.endswith(".deb")]

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def setUp(self):
        self.assertEqual((self.cpack.returncode, len(self.packages)), (0, 1),
                         self.cpack.stdout.decode())
        self.package = self.packages[0]

    def dpkg_deb(self, *args):
        return subprocess.run(["dpkg-deb"] + list(args), stdout=subprocess.PIPE, check=True,
                              timeout=60).stdout.decode()

    def test_it_holds_the_stripped_program_its_link_the_man_page_and_the_units(self):
        entries = [line.split(None, 5) for line in self.dpkg_deb("-c", self.package).splitlines()]
        self.assertEqual({owner for _, owner, *_ in entries}, {"root/root"})
        self.assertEqual([(mode, name) for mode, _, _, _, _, name in entries
                          if not mode.startswith("d")], self.FILES)
        self.assertEqual({mode for mode, *_ in entries if mode.startswith("d")}, {"drwxr-xr-x"})

        root = os.path.join(self.scratch, "root")
        self.dpkg_deb("-x", self.package, root)
        program = os.path.join(root, "usr", "bin", "tvsched")
        self.assertTrue(filecmp.cmp(program, stripped_copy(harness.TVSCHED, self.scratch),
                                    shallow=False))
        assertManPage(self, os.path.join(root, "usr", "share", "man", "man1", "tvsched.1.gz"))
        for manager, names in UNITS.items():
            for name in names:
                self.assertTrue(filecmp.cmp(
                    os.path.join(root, "usr", "lib", "systemd", manager, name),
                    unit_source(manager, name), shallow=False))
        # The changelog's latest entry is this version's.
        with gzip.open(os.path.join(root, "usr", "share", "doc", "tvsched", "changelog.gz")) as f:
            self.assertEqual(f.readline().decode(), "tvsched (%s) unstable; urgency=medium\n"
                             % self.version())

    def version(self):
        return subprocess.run([harness.TVSCHED, "--version"], stdout=subprocess.PIPE,
                              check=True, timeout=30).stdout.decode().split()[1]

    @unittest.skipUnless(shutil.which("lintian"), "lintian is not installed")
    def test_lintian_finds_no_error_or_warning(self):
        result = subprocess.run(["lintian", "--fail-on", "error,warning", self.package],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
        self.assertEqual(result.returncode, 0, result.stdout.decode())

    def test_it_is_named_and_versioned_as_the_program_and_depends_on_its_libraries(self):
        fields = dict(line.split(": ", 1) for line in self.dpkg_deb(
            "-f", self.package, "Package", "Version", "Architecture", "Depends").splitlines())
        version = self.version()
        architecture = subprocess.run(["dpkg", "--print-architecture"], stdout=subprocess.PIPE,
                                      check=True, timeout=30).stdout.decode().strip()
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("tvsched", version, architecture))
        # "name (>= version)" for a library, as dpkg-shlibdeps finds them.
        depends = dict(re.fullmatch(r"(\S+)(?: \((.*)\))?", item.strip()).groups()
                       for item in fields["Depends"].split(","))
        self.assertIn("tzdata", depends)
        for library in self.LIBRARIES:
            with self.subTest(library=library):
                self.assertRegex(depends.get(library) or "", r"^>= \S+$")
        # So that it installs here: every package it names is installed.
        for name in depends:
            with self.subTest(installed=name):
                status = subprocess.run(["dpkg-query", "-W", "-f", "${Status}", name],
                                        stdout=subprocess.PIPE, timeout=30).stdout.decode()
                self.assertEqual(status, "install ok installed")

    @unittest.skipUnless(os.geteuid() == 0, "dpkg installs files owned by root")
    def test_it_installs_and_removes_cleanly(self):
        # Into a scratch root with a database of its own, which holds none of the dependencies.
        root = os.path.join(self.scratch, "dpkg-root")
        for directory in ("info", "updates", "triggers"):
            os.makedirs(os.path.join(root, "var", "lib", "dpkg", directory))
        for name in ("status", "available"):
            open(os.path.join(root, "var", "lib", "dpkg", name), "w").close()

        def dpkg(*args):
            result = subprocess.run(["dpkg", "--root=" + root, "--force-depends",
                                     "--log=/dev/null"] + list(args), stdout=subprocess.PIPE,
                                    stderr=subprocess.STDOUT, timeout=120)
            self.assertEqual(result.returncode, 0, result.stdout.decode())

        dpkg("-i", self.package)
        listed = subprocess.run(["dpkg", "--root=" + root, "-L", "tvsched"],
                                stdout=subprocess.PIPE, check=True, timeout=30).stdout.decode()
        self.assertIn("/usr/bin/tv_grab_ru_tvsched\n", listed)
        self.assertEqual(os.readlink(os.path.join(root, "usr", "bin", "tv_grab_ru_tvsched")),
                         "tvsched")
        result = subprocess.run([os.path.join(root, "usr", "bin", "tvsched"), "--version"],
                                stdout=subprocess.PIPE, timeout=30)
        self.assertEqual(result.returncode, 0)
        # README's cron line for the package finds the grabber on cron's PATH.
        bare = [name for name in cron_programs() if "/" not in name]
        self.assertEqual(bare, ["tv_grab_ru_tvsched"])
        self.assertTrue(any(os.path.islink(os.path.join(root + directory, bare[0]))
                            for directory in CRON_PATH.split(":")))
        if shutil.which("systemctl"):
            assertEnablesTheTimer(self, root)
            shutil.rmtree(os.path.join(root, "etc"))
        dpkg("--purge", "tvsched")
        self.assertEqual(os.listdir(root), ["var"])


if __name__ == "__main__":
    unittest.main()
