"""The files a run writes, as a careless user or an attacker leaves their places: checked before
any page is asked for, written by kind (a link followed, a FIFO or a device written directly,
anything else refused), one run per folder, an edit made during a run kept, and page texts
that cannot steer the terminal of whoever reads the files."""

import os
import socket
import stat
import subprocess
import tempfile
import threading
import unittest

import harness
from fault_server import ONLY_3415, FaultSites, Hold, Transform, day, replace, schedule_target
from harness import ONE_DAY


class OutputsTest(harness.Case):
    def test_every_output_is_checked_before_any_page(self):
        os.mkdir(self.path("adir"))
        cases = [
            ("run", ["--xmltv", "nofolder/guide.xml"], None,
             "cannot write nofolder/guide.xml: the folder nofolder does not exist"),
            ("run", ["--html", "adir"], None, "cannot write adir: Is a directory"),
            ("run", ["--xmltv", "channels.ini/g.xml"], None,
             "cannot write channels.ini/g.xml: Not a directory"),
            ("run", [], "channels.ini", "cannot read channels.ini: Is a directory"),
            ("grab", ["--output", "nofolder/out.xml"], None,
             "cannot write nofolder/out.xml: the folder nofolder does not exist"),
            ("grab", ["--config-file", "nofolder/my.conf"], None,
             "cannot write nofolder/my.conf: the folder nofolder does not exist"),
            ("grab", ["--html", "adir"], None, "cannot write adir: Is a directory"),
        ]
        with FaultSites() as sites:
            env = harness.environment(sites.urls, HOME=self.workdir)
            for kind, args, directory, message in cases:
                with self.subTest(args=args, directory=directory):
                    self.write("channels.ini", ONE_DAY)
                    if directory:
                        os.unlink(self.path("channels.ini"))
                        os.mkdir(self.path(directory))
                    program = [harness.TVSCHED] if kind == "run" else [self.grabber(), "--quiet"]
                    result = subprocess.run(program + args, cwd=self.workdir, env=env,
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            timeout=60)
                    self.assertEqual(result.returncode, 2)
                    name = "tvsched" if kind == "run" else "tv_grab_ru_tvsched"
                    self.assertTrue(result.stderr.endswith(("%s: %s\n" % (name, message)).encode()),
                                    result.stderr)
                    self.assertEqual(result.stderr.count(b"tvsched: cannot"), 1)
                    self.assertEqual(self.listing(), ["adir", "channels.ini"])
                    if directory:
                        os.rmdir(self.path(directory))
            self.assertEqual(sites.requests(), [])

    def grab_to(self, output, sites, *extra):
        return subprocess.run([self.grabber(), "--days", "1", "--quiet", "--output", output,
                               *extra], cwd=self.workdir,
                              env=harness.environment(sites.urls, HOME=self.workdir),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)

    def test_named_outputs_are_written_by_their_kind(self):
        elsewhere = tempfile.mkdtemp(dir=self.workdir)
        target = os.path.join(elsewhere, "guide.xml")
        with harness.SampleSites() as sites:
            # A link is followed: its target is replaced, and the link stays a link.
            with open(target, "wb") as f:
                f.write(b"old")
            os.symlink(target, self.path("link.xml"))
            result = self.grab_to("link.xml", sites)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            self.assertTrue(os.path.islink(self.path("link.xml")))
            with open(target, "rb") as f:
                document = f.read()
            self.assertTrue(document.endswith(b"</tv>\n"))
            # A dangling link makes its target.
            os.symlink(os.path.join(elsewhere, "new.xml"), self.path("dangling.xml"))
            self.assertEqual(self.grab_to("dangling.xml", sites).returncode, 0)
            with open(os.path.join(elsewhere, "new.xml"), "rb") as f:
                self.assertEqual(f.read(), document)
            # A FIFO's reader gets the document.
            os.mkfifo(self.path("fifo"))
            got = []
            reader = threading.Thread(target=lambda: got.append(open(self.path("fifo"),
                                                                     "rb").read()))
            reader.start()
            self.assertEqual(self.grab_to("fifo", sites).returncode, 0)
            reader.join(60)
            self.assertEqual(got, [document])
            # Devices: standard output and /dev/null are written, never replaced.
            result = self.grab_to("/dev/stdout", sites)
            self.assertEqual((result.returncode, result.stdout), (0, document))
            self.assertEqual(self.grab_to("/dev/null", sites, "--config-file",
                                          "/dev/null").returncode, 0)
            self.assertTrue(stat.S_ISCHR(os.stat("/dev/null").st_mode))
            # A device that takes nothing: the reason, and status 1.
            result = self.grab_to("/dev/full", sites)
            self.assertEqual((result.returncode, result.stderr),
                             (1, b"tv_grab_ru_tvsched: cannot write /dev/full: No space left on "
                              b"device\n"))
            # A socket is refused before any page.
            listener = socket.socket(socket.AF_UNIX)
            listener.bind(self.path("socket"))
            before = len(sites.log())
            result = self.grab_to("socket", sites)
            self.assertEqual((result.returncode, result.stderr),
                             (2, b"tv_grab_ru_tvsched: cannot write socket: not a regular file, "
                              b"a FIFO or a character device\n"))
            self.assertEqual(len(sites.log()), before)
            listener.close()

    @unittest.skipUnless(os.geteuid() == 0, "making device files needs root")
    def test_device_files_made_for_the_test(self):
        null = self.path("null")
        os.mknod(null, 0o666 | stat.S_IFCHR, os.makedev(1, 3))
        block = self.path("block")
        os.mknod(block, 0o600 | stat.S_IFBLK, os.makedev(7, 200))
        with harness.SampleSites() as sites:
            result = self.grab_to(null, sites)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            self.assertTrue(stat.S_ISCHR(os.stat(null).st_mode))
            result = self.grab_to(block, sites)
            self.assertEqual(result.returncode, 2)
            self.assertTrue(stat.S_ISBLK(os.stat(block).st_mode))

    def test_two_runs_never_share_a_folder(self):
        self.write("channels.ini", ONE_DAY)
        self.write("schedule.new", b"the last whole schedule\n")
        with FaultSites() as sites:
            hold = Hold()
            sites.fault("operator", schedule_target("3375", day(harness.TODAY, 0)), hold, 1)
            first = harness.Running(self.workdir, harness.environment(sites.urls))
            self.assertTrue(hold.arrived.wait(60))
            files = {name: self.read(name) for name in ("channels.ini", "schedule.new")}
            asked = len(sites.requests())
            second = harness.run(self.workdir, harness.environment(sites.urls))
            self.assertEqual(second.returncode, 4)
            self.assertEqual(second.stderr.decode(),
                             "tvsched: another tvsched (process %d) is working in this folder; "
                             "this run touches nothing\n" % first.process.pid)
            self.assertEqual(len(sites.requests()), asked)
            self.assertEqual({name: self.read(name) for name in files}, files)
            hold.released.set()
            status, _, _ = first.finish()
        self.assertEqual(status, 3)
        self.assertEqual(self.listing(), ["channels.ini", "schedule.new"])

    def test_an_edit_made_during_the_run_survives(self):
        self.write("channels.ini", ONE_DAY)
        with FaultSites() as sites:
            hold = Hold()
            sites.fault("operator", schedule_target("3460", day(harness.TODAY, 0)), hold, 1)
            running = harness.Running(self.workdir, harness.environment(sites.urls))
            self.assertTrue(hold.arrived.wait(60))
            first = self.read("channels.ini")
            self.assertIn(b"\r\n3452 + +  +  ", first)
            self.write("channels.ini", first.replace(b"\r\n3452 + +  +  ", b"\r\n3452 - +  +  "))
            hold.released.set()
            status, _, stderr = running.finish()
        self.assertEqual(status, 3)
        self.assertIn(b"\ntvsched: channels.ini was changed during the run; the switches in it "
                      b"are kept as they are now\n", stderr)
        final = self.read("channels.ini")
        self.assertIn(b"\r\n3452 - +  + ??  ", final)
        self.assertIn(b"\r\n3460 + +  + +E  ", final)

    def test_page_texts_cannot_steer_a_terminal(self):
        # Written as character references, which the HTML engine turns into the characters
        # (raw control bytes it reads as U+FFFD already).
        controls = b"&#27;[2J&#27;]0;owned&#7;&#11;&#12;&#127;&#x1b;[31m"
        self.write("channels.ini", ONE_DAY)
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", Transform(lambda page: ONLY_3415.change(
                page).replace("Наше кино".encode(), "Наше".encode() + controls + "кино".encode())),
                None)
            sites.fault("operator", schedule_target("3415", day(harness.TODAY, 0)),
                        Transform(replace("Белое солнце пустыни".encode(),
                                          "Белое".encode() + controls + b"&#9;&#13;" +
                                          "солнце".encode())), None)
            result = harness.run(self.workdir, harness.environment(sites.urls))
        self.assertEqual(result.returncode, 0, result.stderr)
        schedule = self.read("schedule.new")
        self.assertIn("Белое[2J]0;owned[31m\t\rсолнце".encode("cp1251"), schedule)
        self.assertIn(b"  " + "Наше[2J]0;owned[31mкино".encode("cp1251") + b"\r\n",
                      self.read("channels.ini"))
        for name in ("schedule.new", "channels.ini"):
            data = self.read(name)
            self.assertEqual([c for c in data if c < 0x20 and c not in b"\t\n\r" or c == 0x7f],
                             [], name)

    def test_days_out_of_range_are_bounded_before_anything_is_read(self):
        self.write("channels.ini", b"days 10000000 announces +\r\n")
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", ONLY_3415, None)
            hold = Hold()
            sites.fault("operator", schedule_target("3415", day(harness.TODAY, 0)), hold, 1)
            running = harness.Running(self.workdir, harness.environment(sites.urls))
            self.assertTrue(hold.arrived.wait(60))
            running.interrupt()
            hold.released.set()
            status, stdout, stderr = running.finish()
        self.assertEqual(status, 130)
        self.assertEqual(stderr, b"tvsched: channels.ini:1: days 10000000 is not from 0 to 366; "
                         b"it is read as 366 (the old file is kept as channels.ini.bak)\n")
        self.assertTrue(self.read("channels.ini").startswith(b"days 366 announces +\r\n"))
        self.assertIn(b": 0 of 366 (", stdout)


if __name__ == "__main__":
    unittest.main()
