"""The XMLTV guide: the sample run with --xmltv, byte for byte and through XMLTV's own checkers;
the guide file never replaced by a run that did not finish; and the program as an XMLTV grabber,
held to XMLTV's conventions by tv_validate_grabber."""

import datetime
import os
import re
import shlex
import shutil
import signal
import subprocess
import tempfile
import unittest
import zoneinfo

import harness
from fault_server import (FaultSites, Hold, Status, day, firstch_day_target, hallmark_day_target,
                          schedule_target, spti_day_target, universal_day_target)

DTD = "/usr/share/xmltv/xmltv.dtd"
GOOD_GUIDE = b"<?xml version=\"1.0\"?>\n<tv>a guide from before</tv>\n"


def validate(path):
    """tv_validate_file's verdict, and tv_sort's complaints about duplicates and overlaps."""
    checked = subprocess.run(["tv_validate_file", "--dtd-file", DTD, path],
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    sorted_path = path + ".sorted"
    sort = subprocess.run(["tv_sort", "--duplicate-error", "--output", sorted_path, path],
                          stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    return checked.stdout.decode(), checked.returncode, sort.stdout.decode(), sort.returncode


class XmltvTest(harness.Case):
    def test_the_sample_run_writes_the_expected_guide(self):
        self.write("channels.ini", "days 2 announces +\r\n")
        with harness.SampleSites() as sites:
            result = harness.run(self.workdir, harness.environment(sites.urls),
                                 ["--xmltv", "guide.xml"])
            urls = sites.urls
        self.assertEqual(result.returncode, 3, result.stderr)
        self.assertExpected("xmltv/guide.xml", self.read("guide.xml"), urls)
        # What the run writes besides is what it writes without the option; the listings of the
        # day after the last, read for the stops, add their pages to the progress line.
        self.assertExpected("two_days/schedule.new", self.read("schedule.new"))
        self.assertExpected("two_days/channels.ini", self.read("channels.ini"))
        self.assertExpected("xmltv/stderr", result.stderr, urls)
        self.assertExpected("xmltv/stdout", result.stdout)
        checked, status, sort, sort_status = validate(self.path("guide.xml"))
        self.assertEqual((checked.strip().splitlines()[-1], status), ("Validated ok.", 0))
        self.assertEqual((sort, sort_status), ("", 0))
        self.assertEqual(sorted(os.listdir(self.workdir)),
                         ["channels.ini", "guide.xml", "guide.xml.sorted", "schedule.new"])

    def test_a_run_that_does_not_finish_leaves_the_guide_as_it_was(self):
        for moment in ("the channel list fails", "a cancel", "no programme at all"):
            with self.subTest(moment):
                workdir = tempfile.mkdtemp(dir=self.workdir)
                with open(os.path.join(workdir, "guide.xml"), "wb") as f:
                    f.write(GOOD_GUIDE)
                with open(os.path.join(workdir, "channels.ini"), "wb") as f:
                    f.write(b"days 0 announces +\r\n" if moment == "no programme at all"
                            else b"days 1 announces +\r\n")
                with FaultSites() as sites:
                    if moment == "the channel list fails":
                        sites.fault("operator", "/tv/lite.xl", Status(503), None)
                        result = harness.run(workdir, harness.environment(sites.urls),
                                             ["--xmltv", "guide.xml"])
                        self.assertEqual(result.returncode, 3)
                    elif moment == "a cancel":
                        hold = Hold()
                        sites.fault("operator", schedule_target("3460", day(harness.TODAY, 0)),
                                    hold, 1)
                        running = harness.Running(workdir, harness.environment(sites.urls),
                                                  ["--xmltv", "guide.xml"])
                        self.assertTrue(hold.arrived.wait(60))
                        running.interrupt()
                        running.wait_for(lambda out: b"\nCanceled\n" in out)
                        hold.released.set()
                        status, _, _ = running.finish()
                        self.assertEqual(status, 130)
                    else:
                        result = harness.run(workdir, harness.environment(sites.urls),
                                             ["--xmltv", "guide.xml"])
                        self.assertEqual(result.stderr.decode(), "tvsched: the guide has no "
                                         "programme; guide.xml is left as it was\n")
                with open(os.path.join(workdir, "guide.xml"), "rb") as f:
                    self.assertEqual(f.read(), GOOD_GUIDE)
                self.assertEqual([name for name in os.listdir(workdir)
                                  if name.startswith("guide.xml")], ["guide.xml"])


class GrabberTest(harness.Case):
    def setUp(self):
        super().setUp()
        self.bin = os.path.join(self.workdir, "bin")
        os.mkdir(self.bin)
        os.symlink(harness.TVSCHED, os.path.join(self.bin, "tv_grab_ru_tvsched"))
        self.home = os.path.join(self.workdir, "home")
        os.mkdir(self.home)

    def grabber_env(self, urls):
        # The grabber runs on today's date: the sample sites give the same pages for every day.
        env = {"PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
               "HOME": self.home, "LC_ALL": "C.UTF-8", "TZ": harness.ZONE,
               "TVSCHED_RETRY_PAUSE": "0", "TVSCHED_STALL_TIMEOUT": "5"}
        for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update(urls)
        return env

    def grab(self, args, urls, **kwargs):
        return subprocess.run(["tv_grab_ru_tvsched", *args], cwd=self.workdir,
                              env=self.grabber_env(urls), stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=300, **kwargs)

    def test_tv_validate_grabber_as_readme_gives_it_passes_offline(self):
        with open(os.path.join(harness.REPO, "README.md"), encoding="utf-8") as f:
            command = re.findall(r"(?m)^    (tv_validate_grabber .*)$", f.read())
        self.assertEqual(len(command), 1)
        *readme, grabber = shlex.split(command[0])
        self.assertEqual(grabber, "tv_grab_ru_tvsched")
        # Offline: a proxy that takes no connection for anything not on this machine.
        env = lambda urls: dict(self.grabber_env(urls), http_proxy="http://127.0.0.1:9",
                                https_proxy="http://127.0.0.1:9")
        with harness.SampleSites() as sites:
            for config in (None, os.path.join(self.workdir, "kept.conf")):
                with self.subTest(config=config):
                    args = list(readme)
                    if config:
                        with open(config, "wb") as f:
                            f.write(b"days 3 announces +\r\n3415 - +  +  \xcd\xe0\xf8\xe5\r\n")
                        args += ["--config-file", config]
                    result = subprocess.run(args + [grabber], cwd=self.workdir,
                                            env=env(sites.urls),
                                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            timeout=900)
                    self.assertIn("Grabber validated ok.", result.stdout.decode(),
                                  result.stdout.decode())
                    self.assertEqual(result.returncode, 0)
        self.assertFalse(os.path.exists(os.path.join(self.workdir, "schedule.new")))

    def test_the_conventions_one_by_one(self):
        with harness.SampleSites() as sites:
            capabilities = self.grab(["--capabilities"], sites.urls)
            self.assertEqual((capabilities.returncode, capabilities.stdout, capabilities.stderr),
                             (0, b"baseline\nmanualconfig\n", b""))
            description = self.grab(["--description"], sites.urls)
            self.assertEqual(description.returncode, 0)
            self.assertEqual(description.stdout.count(b"\n"), 1)
            self.assertIn(b"NTV+", description.stdout)
            self.assertFalse(os.path.exists(os.path.join(self.home, ".xmltv")))

            unknown = self.grab(["--days", "1", "--no-such-option"], sites.urls)
            self.assertEqual((unknown.returncode, unknown.stdout), (2, b""))
            self.assertEqual(unknown.stderr,
                             b'tv_grab_ru_tvsched: unknown option "--no-such-option" '
                             b'(see tv_grab_ru_tvsched --help)\n')

            configure = self.grab(["--configure"], sites.urls)
            self.assertEqual((configure.returncode, configure.stdout), (0, b""))
            config = os.path.join(self.home, ".xmltv", "tv_grab_ru_tvsched.conf")
            with open(config, "rb") as f:
                text = f.read()
            self.assertTrue(text.startswith(b"days 7 announces +\r\n"), text)
            self.assertIn(config.encode(), configure.stderr)

            quiet = self.grab(["--days", "1", "--quiet"], sites.urls)
            self.assertEqual((quiet.returncode, quiet.stderr), (0, b""))
            self.assertTrue(quiet.stdout.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'))
            self.assertTrue(quiet.stdout.endswith(b"</tv>\n"))
            # --days and --offset choose the days: here tomorrow alone.
            tomorrow = self.grab(["--days", "1", "--offset", "1", "--quiet"], sites.urls)
            starts = re.findall(rb'<programme start="(\d{8})', tomorrow.stdout)
            moscow = datetime.datetime.now(zoneinfo.ZoneInfo(harness.ZONE)).date()
            self.assertEqual(set(starts) - {(moscow + datetime.timedelta(days=2)).strftime(
                "%Y%m%d").encode()}, {(moscow + datetime.timedelta(days=1)).strftime(
                    "%Y%m%d").encode()})
            # Without --quiet the progress goes to stderr, with the pages the sites lack.
            loud = self.grab(["--days", "1"], sites.urls)
            self.assertEqual(loud.stdout, quiet.stdout)
            self.assertIn(b"NTV+ ", loud.stderr)
            self.assertIn(b"could not be loaded", loud.stderr)
        self.assertEqual(sorted(os.listdir(self.workdir)), ["bin", "home"])

    def test_a_grab_reads_the_listings_of_the_day_after_its_last_for_the_stops(self):
        with harness.SampleSites() as sites:
            grab = self.grab(["--days", "1", "--offset", "1", "--quiet"], sites.urls)
            log = sites.log()
        self.assertEqual(grab.returncode, 0, grab.stderr)
        moscow = datetime.datetime.now(zoneinfo.ZoneInfo(harness.ZONE)).date()
        listings = {day: {line for line in log if line.startswith("operator /tv/lite.xl?") and
                          line.endswith(schedule_target("1", day).split("&")[1])}
                    for day in (moscow + datetime.timedelta(days=n) for n in range(3))}
        self.assertEqual([len(found) for found in listings.values()], [0, 7, 7])
        # Of the day after, the listings alone.
        after = moscow + datetime.timedelta(days=2)
        sites_after = {site + " " + target(after) for site, target in (
            ("axnscifi", spti_day_target), ("syfy", universal_day_target),
            ("hallmark", hallmark_day_target), ("firstch", firstch_day_target))}
        self.assertEqual(sites_after & set(log), set())
        stops = [p for p in re.findall(rb"<programme [^>]*>", grab.stdout) if b" stop=" not in p]
        self.assertEqual(stops, [])

    def test_a_cancelled_grab_writes_nothing_on_stdout(self):
        with FaultSites() as sites:
            hold = Hold()
            target = schedule_target("3460", datetime.datetime.now(zoneinfo.ZoneInfo(harness.ZONE)).date())
            sites.fault("operator", target, hold, 1)
            process = subprocess.Popen(["tv_grab_ru_tvsched", "--days", "1"], cwd=self.workdir,
                                       env=self.grabber_env(sites.urls), stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
            if not hold.arrived.wait(60):
                process.kill()
                self.fail("the grab never asked for the page")
            process.send_signal(signal.SIGINT)
            hold.released.set()
            stdout, stderr = process.communicate(timeout=60)
        self.assertEqual((process.returncode, stdout), (130, b""))
        self.assertIn(b"\nCanceled\n", stderr)

    def test_a_grab_whose_channel_list_fails_writes_nothing(self):
        output = os.path.join(self.workdir, "out.xml")
        with open(output, "wb") as f:
            f.write(GOOD_GUIDE)
        with FaultSites() as sites:
            sites.fault("operator", "/tv/lite.xl", Status(404), None)
            result = self.grab(["--days", "1", "--output", output, "--quiet"], sites.urls)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stdout, b"")
        self.assertRegex(result.stderr.decode(),
                         r"^tv_grab_ru_tvsched: cannot read the channel list at ")
        with open(output, "rb") as f:
            self.assertEqual(f.read(), GOOD_GUIDE)


if __name__ == "__main__":
    unittest.main()
