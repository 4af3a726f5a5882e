"""The generation run against the sample sites: schedule.new, channels.ini and the console,
byte for byte."""

import os
import socket
import tempfile
import unittest

import harness


def closed_port_url():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return "http://127.0.0.1:%d" % s.getsockname()[1]


class GenerationTest(harness.Case):
    def generate(self, channels_ini, expected=None, **settings):
        """Runs with the sample sites; compares the four outputs with expected/<expected>/. The
        sample sites link pages that are not there, which the run must report (status 3)."""
        if channels_ini is not None:
            self.write("channels.ini", channels_ini)
        with harness.SampleSites() as sites:
            result = harness.run(self.workdir, harness.environment(sites.urls, **settings))
            self.log = sites.log()
        self.assertEqual(result.returncode, 3 if result.stderr else 0, result.stderr)
        if expected:
            self.assertExpected(expected + "/stdout", result.stdout)
            self.assertExpected(expected + "/stderr", result.stderr, sites.urls)
            self.assertExpected(expected + "/schedule.new", self.read("schedule.new"))
            self.assertExpected(expected + "/channels.ini", self.read("channels.ini"))
        return result

    def test_two_days_with_announces(self):
        self.generate("days 2 announces +\r\n", "two_days")

    def test_two_days_without_announces(self):
        self.generate("days 2 announces -\n", "two_days_no_announces")
        self.assertFalse([line for line in self.log if "/announce/" in line])

    def test_switches_and_channels_the_site_no_longer_offers(self):
        self.generate("days 1 announces +\n"
                      "3415 - +  +  Наше кино\n"
                      "3460 + -  +  AXN SciFi\n"
                      "9998 + +  +  no longer offered, nothing switched off\n"
                      "9999 - +  +  no longer offered, switched off\n", "switches")
        self.assertFalse([line for line in self.log if "channel=3415" in line])
        self.assertTrue([line for line in self.log if "channel=3460" in line])

    def test_no_days(self):
        result = self.generate("days 0 announces +\n", "no_days")
        self.assertEqual(self.log, ["operator /tv/lite.xl"])

    def test_an_operator_site_that_does_not_answer_touches_nothing(self):
        ini = "days 7 announces +\r\n3460 - +  +  AXN SciFi\r\n3385 + +  +  First\r\n"
        self.write("channels.ini", ini)
        self.write("schedule.new", b"a good schedule\n")
        with harness.SampleSites() as sites:
            operator = closed_port_url()
            urls = dict(sites.urls, TVSCHED_OPERATOR_URL=operator)
            result = harness.run(self.workdir, harness.environment(urls))
            self.assertEqual(sites.log(), [])
        self.assertEqual(result.returncode, 3)
        self.assertEqual(result.stderr, b"tvsched: cannot read the channel list at %s/tv/lite.xl: "
                         b"Connection refused (5 tries)\n" % operator.encode())
        self.assertExpected("dump/banner.out", result.stdout)
        self.assertEqual(self.read("channels.ini"), ini.encode())
        self.assertEqual(self.read("schedule.new"), b"a good schedule\n")

    def test_interrupted_run_keeps_the_last_whole_schedule(self):
        self.write("channels.ini", "days 2 announces +\r\n")
        self.write("schedule.new", b"yesterday's whole schedule\n")
        with harness.SampleSites(delay_ms=20) as sites:
            running = harness.Running(self.workdir, harness.environment(sites.urls))
            running.wait_for(lambda out: b"(12 pages)" in out)
            running.interrupt()
            status, stdout, stderr = running.finish()
        self.assertEqual(status, 130, stderr)
        self.assertIn(b"\nCanceled\n", stdout)
        self.assertTrue(stdout.endswith(b"\n"))
        self.assertExpected("two_days/channels.first.ini", self.read("channels.ini"))
        self.assertEqual(self.read("schedule.new"), b"yesterday's whole schedule\n")
        self.assertEqual(sorted(os.listdir(self.workdir)),
                         ["channels.ini", "schedule.new", "schedule.new.partial"])
        schedule = self.read("schedule.new.partial")
        with open(os.path.join(harness.EXPECTED, "two_days", "schedule.new"), "rb") as f:
            complete = f.read()
        self.assertTrue(complete.startswith(schedule))
        self.assertLess(len(schedule), len(complete))

    def test_no_page_is_asked_for_when_schedule_new_cannot_be_a_file(self):
        for make, reason in [(os.mkdir, b"Is a directory"), (os.mkfifo, b"not a regular file")]:
            with self.subTest(reason):
                make(self.path("schedule.new"))
                self.write("channels.ini", "days 2 announces +\n")
                with harness.SampleSites() as sites:
                    result = harness.run(self.workdir, harness.environment(sites.urls))
                    self.assertEqual(sites.log(), [])
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr, b"tvsched: cannot write schedule.new: " + reason
                                 + b"\n")
                self.assertEqual(self.read("channels.ini"), b"days 2 announces +\n")
                os.rmdir(self.path("schedule.new")) if os.path.isdir(self.path("schedule.new")) \
                    else os.unlink(self.path("schedule.new"))

    def test_a_link_in_place_of_schedule_new_is_replaced_not_followed(self):
        elsewhere = tempfile.mkdtemp(dir=self.workdir)
        target = os.path.join(elsewhere, "target")
        with open(target, "wb") as f:
            f.write(b"not to be touched\n")
        for link in (target, os.path.join(elsewhere, "dangling")):
            with self.subTest(link):
                os.symlink(link, self.path("schedule.new"))
                self.generate("days 2 announces +\r\n", "two_days")
                self.assertFalse(os.path.islink(self.path("schedule.new")))
                os.unlink(self.path("schedule.new"))
        with open(target, "rb") as f:
            self.assertEqual(f.read(), b"not to be touched\n")
        self.assertEqual(os.listdir(elsewhere), ["target"])

    def test_an_invalid_setting_stops_the_run_before_any_file(self):
        result = harness.run(self.workdir,
                             harness.environment(TVSCHED_HALLMARK_URL="hallmark.example"))
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr,
                         b'tvsched: TVSCHED_HALLMARK_URL must be "http://" or "https://" followed '
                         b'by a host and an optional port, not "hallmark.example"\n')
        self.assertEqual(os.listdir(self.workdir), [])


if __name__ == "__main__":
    unittest.main()
