"""Files planted where a run or a grab writes, and a grabber's standard output that fails. A run
never writes through what it finds in its place (a link, a hard link to another file), never goes
on without its lock, never rewrites a file that is not a configuration, keeps the owner and mode
of a configuration it rewrites, and says when it could not write its document; a run that stops
before any page touches nothing at all."""

import os
import pwd
import shutil
import stat
import subprocess
import unittest

import harness
from fault_server import ONLY_3415, FaultSites
from harness import ONE_DAY

VICTIM = b"root:x:0:0:root:/root:/bin/bash\ndaemon:x:1:1:daemon:/usr/sbin:/usr/sbin/nologin\n"
NOBODY = pwd.getpwnam("nobody")
AS_ROOT = os.geteuid() == 0


def lock_refused(what):
    return ("tvsched: cannot lock this folder: .tvsched.lock %s; remove it and run again (this "
            "run touches nothing)\n" % what).encode()


def as_nobody():
    os.setgid(NOBODY.pw_gid)
    os.setuid(NOBODY.pw_uid)


class PlantedFilesTest(harness.Case):
    def start(self, sites, args=(), grab=False, user=None, stdout=subprocess.PIPE, **settings):
        """Runs tvsched (or, with `grab`, the grabber) in the working folder to its end."""
        program = [self.grabber()] if grab else [harness.TVSCHED]
        env = harness.environment(sites.urls, **dict({"HOME": self.workdir}, **settings))
        return subprocess.run(program + list(args), cwd=self.workdir, env=env, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=300,
                              preexec_fn=as_nobody if user == "nobody" else None)

    def test_what_stands_in_the_place_of_the_lock_or_the_partial_file(self):
        def link_to_victim(path):
            os.symlink(self.path("victim"), path)

        def hard_link_to_victim(path):
            os.link(self.path("victim"), path)

        def root_owned(path):
            with open(path, "wb") as f:
                f.write(b"4242\n")
            os.chmod(path, 0o600)

        cases = [  # name, what is planted, as whom the run goes, status, stderr
            ("a directory as the lock", ".tvsched.lock", os.mkdir, None, 4,
             lock_refused("is a directory")),
            ("a link as the lock", ".tvsched.lock", link_to_victim, None, 4,
             lock_refused("is a symbolic link")),
            ("a hard link as the lock", ".tvsched.lock", hard_link_to_victim, None, 4,
             lock_refused("has another name (a hard link)")),
            ("a lock left by a run as root", ".tvsched.lock", root_owned, "nobody", 4,
             lock_refused("cannot be opened (Permission denied)")),
            ("a hard link as the partial file", "schedule.new.partial", hard_link_to_victim,
             None, 0, b""),
            ("a link as the partial file", "schedule.new.partial", link_to_victim, None, 0, b""),
        ]
        for name, planted, plant, user, status, stderr in cases:
            if user and not AS_ROOT:
                continue  # running as another user needs root
            with self.subTest(name):
                for left in self.listing():
                    path = self.path(left)
                    if os.path.isdir(path) and not os.path.islink(path):
                        shutil.rmtree(path)
                    else:
                        os.unlink(path)
                self.write("victim", VICTIM)
                self.write("channels.ini", ONE_DAY)
                self.write("schedule.new", b"yesterday's\n")
                plant(self.path(planted))
                if user:
                    os.chown(self.workdir, NOBODY.pw_uid, NOBODY.pw_gid)
                    for file in ("channels.ini", "schedule.new"):
                        os.chown(self.path(file), NOBODY.pw_uid, NOBODY.pw_gid)
                with FaultSites() as sites:
                    sites.fault("operator", "/tv/lite.xl", ONLY_3415)
                    result = self.start(sites, ["--quiet"], user=user,
                                        TVSCHED_CACHE_DIR=self.path("cache"))
                    asked = sites.requests()
                os.chown(self.workdir, 0, 0) if user else None
                self.assertEqual((result.returncode, result.stderr), (status, stderr))
                self.assertEqual(self.read("victim"), VICTIM)
                if status == 4:
                    self.assertEqual(asked, [])
                    self.assertEqual(self.read("schedule.new"), b"yesterday's\n")
                    self.assertEqual(self.read("channels.ini"), ONE_DAY)
                    self.assertEqual(self.listing(), sorted(
                        [".tvsched.lock", "channels.ini", "schedule.new", "victim"]))
                else:
                    self.assertIn("Наше кино".encode("cp1251"), self.read("schedule.new"))
                    self.assertEqual(self.listing(),
                                     ["cache", "channels.ini", "schedule.new", "victim"])
                    self.assertEqual(os.stat(self.path("victim")).st_nlink, 1)

    def test_a_grab_locks_each_folder_once_however_it_is_named(self):
        os.mkdir(self.path("sub"))
        os.symlink("sub", self.path("link"))
        cases = [  # configuration, output: both in one folder
            (self.path("my.conf"), "guide.xml"),
            ("sub/my.conf", "sub//guide.xml"),
            ("link/my.conf", "sub/guide.xml"),
            ("sub/../my.conf", "./guide.xml"),
        ]
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            for config, output in cases:
                with self.subTest(config=config, output=output):
                    result = self.start(sites, ["--quiet", "--days", "1", "--config-file", config,
                                                "--output", output], grab=True)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    with open(os.path.join(self.workdir, output), "rb") as f:
                        self.assertTrue(f.read().endswith(b"</tv>\n"))
                    self.assertFalse(os.path.exists(self.path(".tvsched.lock")))
                    self.assertFalse(os.path.exists(self.path("sub/.tvsched.lock")))

    def test_a_file_that_is_not_a_configuration_is_never_rewritten(self):
        os.mkdir(self.path("elsewhere"))
        with open(self.path("elsewhere/passwd"), "wb") as f:
            f.write(VICTIM)
        os.symlink(self.path("elsewhere/passwd"), self.path("passwd-link.conf"))
        self.write("copy.conf", VICTIM)
        self.write("comments.conf", b"# my channels\r\n; none yet\r\n")
        self.write("real.conf", ONE_DAY + b"3415 + -\r\n")
        os.symlink(self.path("real.conf"), self.path("real-link.conf"))
        refusal = ("tv_grab_ru_tvsched: cannot read %s: it is not a configuration: none of its lines reads "
                   "as one (\"days 7 announces +\", then \"ID + +\" for each channel); it is left "
                   "as it is\n")
        cases = [  # the file named, its status and stderr
            ("copy.conf", 2, refusal % "copy.conf"),
            ("passwd-link.conf", 2, refusal % "passwd-link.conf"),
            ("comments.conf", 2, refusal % "comments.conf"),
            ("real-link.conf", 0, ""),
        ]
        before = {name: self.read(name) for name in ("elsewhere/passwd", "copy.conf",
                                                     "comments.conf")}
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            for config, status, stderr in cases:
                with self.subTest(config):
                    asked = len(sites.requests())
                    result = self.start(sites, ["--quiet", "--days", "1", "--config-file", config],
                                        grab=True)
                    self.assertEqual((result.returncode, result.stderr.decode()), (status, stderr))
                    if status == 2:
                        self.assertEqual(len(sites.requests()), asked)
        self.assertEqual({name: self.read(name) for name in before}, before)
        # The configuration is written through its link, which stays a link.
        self.assertTrue(os.path.islink(self.path("real-link.conf")))
        self.assertTrue(self.read("real.conf").startswith(ONE_DAY + b"3415 + -  + "))
        self.assertEqual(sorted(name for name in self.listing() if ".bak" in name), [])

    @unittest.skipUnless(AS_ROOT, "a file of another user needs root")
    def test_a_grab_as_root_keeps_the_owner_and_mode_of_a_users_configuration(self):
        # A line that does not read has the old file kept as the backup: it, too, stays the
        # user's and as closed.
        self.write("my.conf", ONE_DAY + b"3415 + +\r\nnot a line\r\n")
        os.chown(self.path("my.conf"), NOBODY.pw_uid, NOBODY.pw_gid)
        os.chmod(self.path("my.conf"), 0o600)
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            result = self.start(sites, ["--quiet", "--days", "1", "--config-file", "my.conf"],
                                grab=True)
        self.assertEqual(result.returncode, 0, result.stderr)
        for name in ("my.conf", "my.conf.bak"):
            info = os.stat(self.path(name))
            self.assertEqual((info.st_uid, info.st_gid, stat.S_IMODE(info.st_mode)),
                             (NOBODY.pw_uid, NOBODY.pw_gid, 0o600), name)
        self.assertTrue(self.read("my.conf").startswith(ONE_DAY + b"3415 + +  + "))

    def test_a_run_that_stops_before_any_page_touches_nothing(self):
        cases = [  # name, arguments, settings, a grab, stderr
            ("an output in a folder that is not there", ["--xmltv", "none/guide.xml"], {}, False,
             "tvsched: cannot write none/guide.xml: the folder none does not exist\n"),
            ("a home that is not there", ["--days", "1"], {"HOME": self.path("gone/home")}, True,
             "tv_grab_ru_tvsched: cannot write %s/.xmltv/tv_grab_ru_tvsched.conf: the folder %s "
             "does not exist\n" % (self.path("gone/home"), self.path("gone/home"))),
        ]
        with FaultSites() as sites:
            for name, args, settings, grab, stderr in cases:
                with self.subTest(name):
                    self.write("channels.ini", ONE_DAY)
                    # The page cache's folder would be made by a run that reads pages.
                    settings = dict({"TVSCHED_CACHE_DIR": self.path("cache/tvsched"),
                                     "XDG_CACHE_HOME": self.path("xdg")}, **settings)
                    result = self.start(sites, ["--quiet"] + args, grab=grab, **settings)
                    self.assertEqual((result.returncode, result.stderr.decode()), (2, stderr))
                    self.assertEqual(self.listing(), ["channels.ini"])
            self.assertEqual(sites.requests(), [])
        # A home that is there gets its .xmltv folder, and nothing else is made.
        os.mkdir(self.path("home"))
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            result = self.start(sites, ["--quiet", "--days", "1"], grab=True,
                                HOME=self.path("home"), TVSCHED_CACHE_DIR=self.path("cache"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(os.listdir(self.path("home")), [".xmltv"])
        self.assertEqual(os.listdir(self.path("home/.xmltv")), ["tv_grab_ru_tvsched.conf"])

    def test_a_grabbers_standard_output_that_takes_nothing(self):
        full = "No space left on device"
        closed, gone_reader = harness.closed, harness.gone_reader
        cases = [  # name, the arguments, where stdout goes, a step before the grab, reason
            ("a full device", ["--days", "1"], "/dev/full", None, full),
            ("closed", ["--days", "1"], None, closed, "Bad file descriptor"),
            ("a pipe whose reader is gone", ["--days", "1"], gone_reader, None, "Broken pipe"),
            ("the channel list on a full device", ["--list-channels"], "/dev/full", None, full),
            ("the capabilities on a full device", ["--capabilities"], "/dev/full", None, full),
            ("the description on a full device", ["--description"], "/dev/full", None, full),
        ]
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415)
            for name, args, where, before, reason in cases:
                with self.subTest(name):
                    # Run without the fixed clock when the output is closed: the sample sites
                    # give any day.
                    result = harness.run_to(
                        where, [self.grabber(), "--quiet", *args], self.workdir,
                        harness.environment(sites.urls, HOME=self.workdir), before, timeout=300)
                    self.assertEqual((result.returncode, result.stderr.decode()),
                                     (1, "tv_grab_ru_tvsched: cannot write to standard output: %s\n"
                                      % reason))

    def test_a_grab_to_standard_output_on_a_full_disk(self):
        if not harness.namespaces_allowed():
            self.skipTest("this machine allows no mount namespace (unshare -m) to fill a file "
                          "system for the test alone")
        os.mkdir(self.path("full"))
        with FaultSites() as sites:
            script = ("mount -t tmpfs -o size=16k tmpfs full && { %s --quiet --days 2 "
                      "--config-file my.conf > full/guide.xml; status=$?; ls full; exit "
                      "$status; }" % shutil.which(self.grabber()))
            result = subprocess.run(["unshare", "-m", "--propagation", "private", "sh", "-c",
                                     script], cwd=self.workdir, stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=300,
                                    env=harness.environment(sites.urls, HOME=self.workdir))
        self.assertEqual((result.returncode, result.stderr),
                         (1, b"tv_grab_ru_tvsched: cannot write to standard output: No space "
                             b"left on device\n"))
        self.assertEqual(result.stdout, b"guide.xml\n")


if __name__ == "__main__":
    unittest.main()
