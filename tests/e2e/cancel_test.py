"""Cancellation at many moments of a two-day run: a chosen request is held by the server until
the run has been told to stop, so the test knows where the run is. After each, the run must end
with status 128 + the signal's number, channels.ini must be its first save byte for byte, the
schedule.new of an earlier run must be as it was, what the run wrote (schedule.new.partial) must
be a prefix of what the whole run writes, nothing else may be left in the directory, and no page
may be asked for after the one that was under way, which is abandoned. A cancel while the
channel list is under way leaves the files as they were.

One exception to the prefix: a channel site reader (but First Channel's) that is stopped while it
reads its pages still writes its block, with the telecasts whose pages it did not read taken from
its day listing alone. That block must list the same telecasts as in the whole run."""

import collections
import fcntl
import os
import signal
import stat
import subprocess
import time
import unittest

import harness
from fault_server import (Empty, FaultSites, HeaderDrip, Hold, Normal, Stall, day,
                          firstch_day_target, hallmark_day_target, schedule_target,
                          spti_day_target, universal_day_target)

TODAY, TOMORROW = day(harness.TODAY, 0), day(harness.TODAY, 1)
CHANNELS_INI = b"days 2 announces +\r\n"
EARLIER = b"the schedule of an earlier run\n"
F_SETPIPE_SZ = 1031  # fcntl's, to make a pipe that a small document fills
# Long enough that no held request is abandoned before the test lets it go.
SETTINGS = {"TVSCHED_STALL_TIMEOUT": 10}

# A moment: the request held (the nth of its site and target, the ones before it answered as
# `before` says), what answers it once the run has been told to stop, the signals sent, bytes
# that schedule.new must then hold, the day heading and channel of a channel site block written
# from the listing, and whether the files must be left as they were.
Moment = collections.namedtuple(
    "Moment", "name site target nth before then signals holds block untouched",
    defaults=(1, None, None, (signal.SIGINT,), (), None, False))

MOMENTS = [
    Moment("the channel list", "operator", "/tv/lite.xl", untouched=True),
    Moment("the first schedule page", "operator", schedule_target("3375", TODAY)),
    Moment("a schedule page within the day", "operator", schedule_target("3460", TODAY),
           holds=["21 May 2010. Hallmark".encode("cp1251")]),
    Moment("the last schedule page of a day", "operator", schedule_target("3460", TOMORROW),
           holds=["22 May 2010. Hallmark".encode("cp1251")]),
    Moment("a schedule page of the second day", "operator", schedule_target("3385", TOMORROW)),
    Moment("the first announce page", "operator", "/tv/announce/7001.xl"),
    Moment("an announce page of the second list", "operator", "/tv/announce/1005.xl"),
    Moment("an announce page of the second day", "operator", "/tv/announce/2003.xl", nth=2),
    Moment("an announce page that is missing", "operator", "/tv/announce/1099.xl"),
    Moment("an announce page being tried again", "operator", "/tv/announce/1002.xl", nth=5,
           before=Empty(), then=Empty()),
    Moment("an announce page that stalls", "operator", "/tv/announce/4001.xl",
           then=Stall(seconds=60)),
    Moment("the first channel site page", "axnscifi", spti_day_target(TODAY)),
    Moment("a telecast page of a channel site", "axnscifi", "/shows/doctor-who/",
           block=("21 May 2010", "AXN SciFi")),
    Moment("a channel site day page in the middle", "set", spti_day_target(TODAY),
           holds=["21 May 2010. (Анонс gmt+3) AXN SciFi".encode("cp1251")]),
    Moment("a channel site day page of the second day", "syfy",
           universal_day_target(TOMORROW)),
    Moment("a telecast page of the second day", "universal", "/programmes/monk", nth=2,
           block=("22 May 2010", "Universal")),
    Moment("the Hallmark day page", "hallmark", hallmark_day_target(TODAY)),
    Moment("a Hallmark telecast page", "hallmark", "/program.aspx?id=203", nth=2,
           block=("22 May 2010", "Hallmark")),
    Moment("the First Channel day page", "firstch", firstch_day_target(TODAY)),
    Moment("the last page of the run", "firstch", "/owa/win/one_wap.prog?id=6", nth=2),
]

OTHER_SIGNALS = [
    Moment("SIGTERM", "operator", schedule_target("3451", TODAY), signals=(signal.SIGTERM,)),
    Moment("SIGHUP", "operator", "/tv/announce/3001.xl", signals=(signal.SIGHUP,)),
    Moment("SIGQUIT", "hallmark", hallmark_day_target(TOMORROW), signals=(signal.SIGQUIT,)),
]


class CancelTest(harness.Case):
    def setUp(self):
        super().setUp()
        with open(os.path.join(harness.EXPECTED, "two_days", "channels.first.ini"), "rb") as f:
            self.first_save = f.read()
        whole = self.start([])
        status, stdout, stderr = whole.finish(timeout=300)
        self.assertEqual(harness.losses(stderr, self.sites.urls), (list(harness.MISSING), 2))
        self.assertEqual(status, 3)
        self.complete = self.read_files(whole.workdir)["schedule.new"]
        self.assertNotEqual(self.complete, EARLIER)

    def start(self, faults, jobs=1):
        workdir = self.folder({"channels.ini": CHANNELS_INI, "schedule.new": EARLIER})
        self.sites = FaultSites().__enter__()
        self.addCleanup(self.sites.__exit__)
        for site, target, fault, times in faults:
            self.sites.fault(site, target, fault, times)
        running = harness.Running(workdir, harness.environment(self.sites.urls, TVSCHED_JOBS=jobs,
                                                               **SETTINGS))
        running.workdir = workdir
        return running

    def check(self, moments, jobs=1):
        """With several jobs, the pages in flight beside the held one may still be asked for
        until the signal is seen, and the file ends at whichever unit was being written."""
        for moment in moments:
            with self.subTest(moment.name, jobs=jobs):
                hold = Hold(then=moment.then)
                faults = [(moment.site, moment.target, moment.before or Normal(), moment.nth - 1),
                          (moment.site, moment.target, hold, 1)]
                running = self.start(faults, jobs)
                self.assertTrue(hold.arrived.wait(120), "the run never asked for the page")
                held_at = len(self.sites.requests())
                signalled = time.monotonic()
                for number, sent in enumerate(moment.signals, 1):
                    running.process.send_signal(sent)
                    running.wait_for(lambda out: out.count(b"\nCanceled\n") == number)
                hold.released.set()
                status, stdout, stderr = running.finish(timeout=300)

                self.assertEqual(status, 128 + moment.signals[0], stderr)
                lost, count = harness.losses(stderr, self.sites.urls)
                self.assertEqual((set(lost) - set(harness.MISSING), count), (set(), len(lost)))
                self.assertTrue(stdout.endswith(b"\n"))
                files = self.read_files(running.workdir)
                if jobs == 1:
                    self.assertEqual(self.sites.requests()[held_at:], [])
                else:
                    # Every transfer ends within 200 ms of the signal; nothing starts after it.
                    self.assertEqual([r for r in self.sites.requests()
                                      if r.time > signalled + 0.2], [])
                if moment.untouched:
                    self.assertEqual(files, {"channels.ini": CHANNELS_INI, "schedule.new": EARLIER})
                    continue
                self.assertEqual(sorted(files),
                                 ["channels.ini", "schedule.new", "schedule.new.partial"])
                self.assertEqual(files["channels.ini"], self.first_save)
                self.assertEqual(files["schedule.new"], EARLIER)
                schedule = files["schedule.new.partial"]
                if moment.block and jobs == 1:
                    schedule = self.check_listing_block(schedule, *moment.block)
                elif not self.complete.startswith(schedule):
                    # The unit being written when the signal came may be any channel site's.
                    schedule = self.check_listing_block(schedule, *self.last_block(schedule))
                self.assertTrue(self.complete.startswith(schedule), schedule[-300:])
                for text in moment.holds if jobs == 1 else ():
                    self.assertIn(text, schedule)

    @staticmethod
    def last_block(schedule):
        """The day heading and channel name of the announce block that ends the file."""
        marker = ". (Анонс gmt+3) ".encode("cp1251")
        at = schedule.rfind(marker)
        line_start = schedule.rfind(b"\n", 0, at) + 1
        line_end = schedule.find(b"\n", at)
        return (schedule[line_start:at].decode(),
                schedule[at + len(marker):line_end].decode("cp1251"))

    def check_listing_block(self, schedule, heading, name):
        """Checks the channel site block that ends the file against the whole run's, and gives
        the file without it."""
        start = schedule.find(b"\n" + heading.encode() + ". (Анонс gmt+3) ".encode("cp1251")
                              + name.encode("cp1251") + b"\n")
        self.assertGreaterEqual(start, 0, "no block of %s" % name)
        end = self.complete.find(b"\n\n", start + 1)
        whole_block = self.complete[start:end + 1 if end >= 0 else None]
        telecasts = [[line for line in block.split(b"\n") if not line.startswith(b"*** ")]
                     for block in (schedule[start:], whole_block)]
        self.assertEqual(telecasts[0], telecasts[1])
        return schedule[:start]

    def test_sigint_at_twenty_moments(self):
        self.assertEqual(len(MOMENTS), 20)
        self.check(MOMENTS)

    def test_sigint_at_twenty_moments_with_eight_jobs(self):
        self.check(MOMENTS, jobs=8)

    def test_the_other_signals_that_cancel(self):
        self.check(OTHER_SIGNALS)

    def test_a_cancel_ends_a_page_that_drips_at_once(self):
        target = schedule_target("3460", TODAY)
        running = self.start([("operator", target, HeaderDrip(interval=0.2), None)])
        running.wait_for(lambda out: self.sites.count("operator", target) > 0)
        sent = time.monotonic()
        running.interrupt()
        status, stdout, stderr = running.finish(timeout=60)
        self.assertLess(time.monotonic() - sent, 1.0)
        self.assertEqual(status, 130, stderr)
        self.assertEqual(self.read_files(running.workdir)["channels.ini"], self.first_save)

    def test_a_second_signal_ends_a_run_that_cannot_end_at_once(self):
        # A console nobody reads: once the pipe is full, the run waits to write its progress
        # line, and can only be ended by a second signal.
        if "TSAN_OPTIONS" in os.environ:
            self.skipTest("ThreadSanitizer holds a signal back while a write blocks")
        workdir = self.folder({"channels.ini": b"days 30 announces +\r\n"})
        sites = FaultSites().__enter__()
        self.addCleanup(sites.__exit__)
        process = subprocess.Popen([harness.TVSCHED], cwd=workdir,
                                   env=harness.environment(sites.urls, **SETTINGS),
                                   stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(process.stdout.close)
        self.addCleanup(process.stderr.close)
        deadline = time.monotonic() + 60
        while not self.stuck(process) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertTrue(self.stuck(process), "the run never filled its console")
        process.send_signal(signal.SIGINT)
        time.sleep(0.2)
        self.assertIsNone(process.poll())
        sent = time.monotonic()
        process.send_signal(signal.SIGINT)
        self.assertEqual(process.wait(timeout=10), 130)
        self.assertLess(time.monotonic() - sent, 1.0)
        with open(os.path.join(workdir, "channels.ini"), "rb") as f:
            self.assertEqual(f.read(), self.first_save.replace(b"days 2", b"days 30"))
        # Ended at once, the run leaves its lock file (the kernel has let go of the lock).
        self.assertEqual(sorted(os.listdir(workdir)),
                         [".tvsched.lock", "channels.ini", "schedule.new.partial"])

    def test_a_cancel_while_a_guide_waits_for_its_reader(self):
        # The pages are all read; the run waits to write a guide to a FIFO that nothing reads,
        # or whose reader takes nothing, or to a grab's standard output that nobody reads. A
        # cancel ends it at once, and no file is replaced: not schedule.new, not the other guide.
        grabber = self.grabber()
        old_page = b"<p>the guide of an earlier run</p>\n"
        cases = [  # name, the program and its arguments, whether something opens the FIFO
            ("a run's FIFO without a reader", [harness.TVSCHED, "--xmltv", "g.xml", "--html",
                                               "g.html"], False),
            ("a run's FIFO whose reader takes nothing",
             [harness.TVSCHED, "--xmltv", "g.xml", "--html", "g.html"], True),
            ("a grab's FIFO without a reader", [grabber, "--days", "2", "--config-file",
                                                "channels.ini", "--output", "g.xml"], False),
            ("a grab's standard output that nobody reads", [grabber, "--days", "2",
                                                            "--config-file", "channels.ini"],
             None),
        ]
        for name, args, reader in cases:
            with self.subTest(name):
                workdir = self.folder({"channels.ini": CHANNELS_INI, "schedule.new": EARLIER,
                                       "g.html": old_page})
                os.mkfifo(os.path.join(workdir, "g.xml"))
                held = None
                if reader:
                    held = os.open(os.path.join(workdir, "g.xml"), os.O_RDONLY | os.O_NONBLOCK)
                    fcntl.fcntl(held, F_SETPIPE_SZ, 4096)
                out_read, out_write = os.pipe()
                fcntl.fcntl(out_write, F_SETPIPE_SZ, 4096)
                sites = FaultSites().__enter__()
                self.addCleanup(sites.__exit__)
                # A grab's document goes to its standard output; a run's console to nowhere.
                grab_to_stdout = args[0] == grabber and "--output" not in args
                process = subprocess.Popen(
                    args + ["--quiet"], cwd=workdir, stderr=subprocess.PIPE,
                    stdout=out_write if grab_to_stdout else subprocess.DEVNULL,
                    env=harness.environment(sites.urls, HOME=workdir, **SETTINGS))
                os.close(out_write)
                self.addCleanup(lambda p=process: p.poll() is None and p.kill())
                # Asked once it was seen: a run that looks for its FIFO's reader wakes now and
                # then, and a second look may catch it awake.
                deadline = time.monotonic() + 120
                waits = False
                while not waits and time.monotonic() < deadline:
                    waits = self.waits_for_its_guide(process, sites)
                    if not waits:
                        time.sleep(0.05)
                self.assertTrue(waits, "the run never came to its guide (status %s)"
                                % process.poll())
                asked = len(sites.requests())
                sent = time.monotonic()
                process.send_signal(signal.SIGTERM)
                status = process.wait(timeout=10)
                self.assertLess(time.monotonic() - sent, 1.0)
                stderr = process.stderr.read()
                process.stderr.close()
                os.close(out_read)
                if held is not None:
                    os.close(held)
                self.assertEqual(status, 143, stderr)
                self.assertEqual(len(sites.requests()), asked)
                self.assertTrue(stat.S_ISFIFO(os.stat(os.path.join(workdir, "g.xml")).st_mode))
                os.unlink(os.path.join(workdir, "g.xml"))
                files = self.read_files(workdir)
                self.assertEqual(files["g.html"], old_page)
                self.assertEqual(files["schedule.new"], EARLIER)
                self.assertEqual(files["channels.ini"], self.first_save)
                self.assertEqual(sorted(files), sorted(
                    ["channels.ini", "g.html", "schedule.new"]
                    + (["schedule.new.partial"] if args[0] == harness.TVSCHED else [])))

    @staticmethod
    def waits_for_its_guide(process, sites):
        """True when the program has asked for its pages and, for half a second, has asked for
        none more and had every thread asleep: it waits to write."""
        asked = len(sites.requests())
        if asked == 0:
            return False
        for _ in range(5):
            try:
                for task in os.listdir("/proc/%d/task" % process.pid):
                    with open("/proc/%d/task/%s/stat" % (process.pid, task)) as f:
                        if f.read().rsplit(")", 1)[1].split()[0] != "S":
                            return False
            except OSError:
                return False
            time.sleep(0.1)
        return len(sites.requests()) == asked

    @staticmethod
    def stuck(process):
        """True when the process waits to write to its full stdout pipe."""
        try:
            with open("/proc/%d/wchan" % process.pid) as f:
                waiting = f.read()
            return "pipe_write" in waiting or "wait_woken" in waiting
        except OSError:
            return False


if __name__ == "__main__":
    unittest.main()
