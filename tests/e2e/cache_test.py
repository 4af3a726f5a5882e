"""The page cache: a second run asks the sites only for the pages that list, and writes what the
first wrote; an announce page is asked for again when what links to it changed or it has grown
old; a listing answered with 304 is read from the cache; a cache that is damaged, cannot be
written or is shared by two runs never breaks a run."""

import collections
import datetime
import os
import re
import shutil
import sqlite3
import subprocess
import unittest

import harness
from fault_server import FaultSites, Hold, Transform, Validated, day, schedule_target

CHANNELS_INI = b"days 2 announces +\r\n"


def is_listing(request):
    """The pages that list: the channel list, the day schedules and the channel sites' days."""
    site, target = request
    if site == "operator":
        return target.startswith("/tv/lite.xl")
    if target.startswith("/shows/schedule/"):
        return True
    return not any(part in target for part in ("/shows/", "/programmes/", "program.aspx",
                                               "one_wap.prog"))


class CacheTest(harness.Case):
    def setUp(self):
        super().setUp()
        self.cache = os.path.join(self.workdir, "cache")
        self.runs = 0

    def run_once(self, sites, today=None, args=(), **settings):
        """One run in a fresh directory with the cache; its status, outputs and requests. Each
        run of a test starts a minute after the one before (unless `today` says when): every
        fake clock starts at its time, and a page stored late in one run must not seem to come
        from the future to the next."""
        if today is None:
            start = datetime.datetime.fromisoformat(harness.TODAY)
            today = str(start + datetime.timedelta(minutes=self.runs))
        self.runs += 1
        workdir = self.folder({"channels.ini": CHANNELS_INI})
        before = len(sites.requests())
        env = harness.environment(sites.urls, today=today,
                                  **dict({"TVSCHED_CACHE_DIR": self.cache}, **settings))
        result = harness.run(workdir, env, ["--xmltv", "guide.xml", *args])
        files = {name: harness.with_site_names(data, sites.urls) for name, data in
                 self.read_files(workdir, ("schedule.new", "channels.ini", "guide.xml")).items()}
        requests = [(r.site, r.target) for r in sites.requests()[before:]]
        return result, files, requests

    def test_a_second_run_asks_only_for_the_pages_that_list(self):
        with FaultSites() as sites:
            without, files, asked = self.run_once(sites, args=["--no-cache"])
            self.assertFalse(os.path.exists(self.cache))
            cold, cold_files, cold_asked = self.run_once(sites)
            warm, warm_files, warm_asked = self.run_once(sites)
        # An empty cache changes nothing; a warm one changes only what is asked for.
        self.assertEqual(collections.Counter(cold_asked), collections.Counter(asked))
        for result in (cold, warm):
            self.assertEqual((result.returncode, result.stdout, result.stderr),
                             (without.returncode, without.stdout, without.stderr))
        self.assertEqual(cold_files, files)
        self.assertEqual(warm_files, files)
        self.assertEqual(sorted(warm_asked), sorted(r for r in asked if is_listing(r)
                                                    or r[1] in ("/tv/announce/1099.xl",
                                                                "/owa/win/one_wap.prog?id=9")))
        self.assertLess(len(warm_asked), len(asked) / 3)
        refreshed = [r for r in self.run_once_refresh()]
        self.assertEqual(collections.Counter(refreshed), collections.Counter(asked))

    def run_once_refresh(self):
        with FaultSites() as sites:
            self.run_once(sites)
            _, _, asked = self.run_once(sites, args=["--refresh"])
        return asked

    def test_an_announce_page_is_asked_for_again_when_its_programme_changed(self):
        target = schedule_target("3460", day(harness.TODAY, 0))
        retitle = Transform(lambda page: page.replace("Доктор Кто".encode(),
                                                      "Доктор Кто: спецвыпуск".encode()))
        with FaultSites() as sites:
            self.run_once(sites)
            sites.fault("operator", target, retitle)
            _, files, asked = self.run_once(sites)
        announces = [t for s, t in asked if t.startswith("/tv/announce/")]
        # 1004 is Doctor Who's page on the first day; the missing page is asked for once a run,
        # though both days link it.
        self.assertEqual(sorted(announces), ["/tv/announce/1004.xl", "/tv/announce/1099.xl"])
        self.assertIn("Доктор Кто: спецвыпуск".encode("cp1251"), files["schedule.new"])

    def test_a_stored_announce_page_is_used_until_it_is_old(self):
        tomorrow = "2010-05-22 10:00:00"
        for days, times in (("7", 1), ("1", 2)):
            with self.subTest(days=days):
                shutil.rmtree(self.cache, ignore_errors=True)
                with FaultSites() as sites:
                    self.run_once(sites, TVSCHED_CACHE_DAYS=days)
                    _, _, asked = self.run_once(sites, today=tomorrow, TVSCHED_CACHE_DAYS=days)
                # The first run's second day is the second run's first; its third is new.
                self.assertEqual(asked.count(("operator", "/tv/announce/2003.xl")), times)

    def test_a_listing_that_has_not_changed_comes_from_the_cache(self):
        target = schedule_target("3460", day(harness.TODAY, 0))
        validated = Validated()
        with FaultSites() as sites:
            sites.fault("operator", target, validated)
            first, first_files, _ = self.run_once(sites)
            second, second_files, asked = self.run_once(sites)
        self.assertEqual(validated.unchanged, 1)
        self.assertIn(("operator", target), asked)
        self.assertEqual(second_files, first_files)
        self.assertEqual(second.stdout, first.stdout)

    def test_a_cache_that_cannot_be_used_never_breaks_a_run(self):
        with FaultSites() as sites:
            reference, reference_files, _ = self.run_once(sites, args=["--no-cache"])
            os.makedirs(self.cache)
            with open(os.path.join(self.cache, "pages.sqlite"), "wb") as f:
                f.write(b"not a database, " * 100)
            damaged, damaged_files, _ = self.run_once(sites)
            self.assertEqual(damaged_files, reference_files)
            self.assertRegex(damaged.stderr.decode(), r"(?m)^tvsched: the page cache .*pages\.sqlite")
            self.assertEqual(damaged.stderr.decode().count("page cache"), 1)
            with open(os.path.join(self.cache, "pages.sqlite.broken"), "rb") as f:
                self.assertTrue(f.read().startswith(b"not a database"))
            # A cache folder that cannot be made: one warning, and the run as without a cache.
            blocked = os.path.join(self.workdir, "a-file")
            with open(blocked, "wb") as f:
                f.write(b"x")
            unusable, unusable_files, _ = self.run_once(
                sites, TVSCHED_CACHE_DIR=os.path.join(blocked, "cache"))
            self.assertEqual(unusable_files, reference_files)
            self.assertEqual(unusable.returncode, reference.returncode)
            self.assertEqual(unusable.stderr.decode().count("page cache"), 1, unusable.stderr)

    def test_a_full_disk_gives_one_warning_and_the_run_goes_on(self):
        tmpfs = os.path.join(self.workdir, "small")
        os.mkdir(tmpfs)
        mounted = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", tmpfs],
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if mounted.returncode != 0:
            self.skipTest("no tmpfs can be mounted here")
        try:
            with FaultSites() as sites:
                reference, reference_files, _ = self.run_once(sites, args=["--no-cache"])
                full, full_files, _ = self.run_once(sites, TVSCHED_CACHE_DIR=tmpfs)
        finally:
            subprocess.run(["umount", tmpfs])
        self.assertEqual(full_files, reference_files)
        self.assertEqual(full.returncode, reference.returncode)
        self.assertLessEqual(full.stderr.decode().count("page cache"), 1, full.stderr)

    def test_two_runs_at_once_share_the_cache(self):
        with FaultSites() as sites:
            _, reference_files, _ = self.run_once(sites, args=["--no-cache"])
            runs = []
            for _ in range(2):
                workdir = self.folder({"channels.ini": CHANNELS_INI})
                env = harness.environment(sites.urls, TVSCHED_CACHE_DIR=self.cache,
                                          TVSCHED_JOBS=4)
                runs.append((workdir, harness.Running(workdir, env, ["--xmltv", "guide.xml"])))
            for workdir, running in runs:
                status, _, stderr = running.finish()
                self.assertEqual(status, 3, stderr)
                self.assertNotIn(b"page cache", stderr)
                for name, expected in reference_files.items():
                    with open(os.path.join(workdir, name), "rb") as f:
                        self.assertEqual(harness.with_site_names(f.read(), sites.urls), expected)

    def test_a_warm_run_writes_what_a_cold_run_writes_on_the_same_pages(self):
        """Also with pages that changed since the cache was filled (pages that a warm run asks
        for again: an announce page is used as it was stored), with several jobs, and with the
        records kept beside the pages damaged: those are read from their pages."""
        args = ["--xmltv", "guide.xml", "--html", "guide.html"]
        for jobs in (1, 8):
            with self.subTest(jobs=jobs), harness.SampleSites(channels=9, change_percent=30,
                                                               seed=jobs) as sites:
                shutil.rmtree(self.cache, ignore_errors=True)
                self.run_with(sites, jobs, args)
                sites.change(lambda site, target: is_listing((site, target)))
                # A minute later: every fake clock starts at the same time, and a page stored late
                # in the first run must not seem to come from the future.
                later = "2010-05-21 09:31:00"
                runs = {"cold": self.run_with(sites, jobs, args, "--no-cache"),
                        "warm": self.run_with(sites, jobs, args, today=later)}
                warm_asked = runs["warm"][1]
                with sqlite3.connect(os.path.join(self.cache, "pages.sqlite")) as db:
                    self.assertGreater(db.execute(
                        "SELECT count(*) FROM pages WHERE length(records) > 32").fetchone()[0], 100)
                    db.execute("UPDATE pages SET records = substr(records, 1, 40) || "
                               "CASE substr(records, 41, 1) WHEN x'00' THEN x'01' ELSE x'00' END "
                               "|| substr(records, 42)")
                runs["damaged"] = self.run_with(sites, jobs, args, today=later)
                for name in ("warm", "damaged"):
                    self.assertEqual(runs[name][0], runs["cold"][0], name)
                    self.assertEqual(runs[name][2], runs["cold"][2], name)
                self.assertIn("Повтор. Выпуск 1".encode("cp1251"), runs["cold"][2]["schedule.new"])
                self.assertLess(len(warm_asked), len(runs["cold"][1]) / 3)

    def run_with(self, sites, jobs, args, *more, today=harness.TODAY):
        """A run of the sample sites with the cache; its status and console output, requests and
        files."""
        workdir = self.folder({"channels.ini": CHANNELS_INI})
        before = len(sites.log())
        env = harness.environment(sites.urls, today=today, TVSCHED_CACHE_DIR=self.cache,
                                  TVSCHED_JOBS=jobs)
        result = harness.run(workdir, env, [*args, *more])
        files = {name: harness.with_site_names(data, sites.urls)
                 for name, data in self.read_files(workdir).items()}
        # The web page says when it was made, and the runs here start at two moments.
        if "guide.html" in files:
            files["guide.html"] = re.sub(rb'<p class="made">[^<]*</p>', b'<p class="made"></p>',
                                         files["guide.html"])
        return ((result.returncode, harness.with_site_names(result.stdout, sites.urls)
                 + harness.with_site_names(result.stderr, sites.urls)),
                sites.log()[before:], files)

    def test_a_cancelled_run_leaves_a_cache_that_the_next_run_can_use(self):
        moments = [("operator", schedule_target("3375", day(harness.TODAY, 1))),
                   ("operator", "/tv/announce/1003.xl"),
                   ("hallmark", "/program.aspx?id=202")]
        with FaultSites() as sites:
            _, reference_files, _ = self.run_once(sites, args=["--no-cache"])
        for site, target in moments:
            with self.subTest(target):
                shutil.rmtree(self.cache, ignore_errors=True)
                with FaultSites() as sites:
                    hold = Hold()
                    sites.fault(site, target, hold, 1)
                    workdir = self.folder({"channels.ini": CHANNELS_INI})
                    env = harness.environment(sites.urls, TVSCHED_CACHE_DIR=self.cache,
                                              TVSCHED_JOBS=4)
                    running = harness.Running(workdir, env)
                    self.assertTrue(hold.arrived.wait(60))
                    running.interrupt()
                    running.wait_for(lambda out: b"\nCanceled\n" in out)
                    hold.released.set()
                    self.assertEqual(running.finish()[0], 130)
                    check = subprocess.run(["sqlite3", os.path.join(self.cache, "pages.sqlite"),
                                            "PRAGMA integrity_check"], stdout=subprocess.PIPE)
                    self.assertEqual(check.stdout, b"ok\n")
                    result, files, _ = self.run_once(sites)
                self.assertNotIn(b"page cache", result.stderr)
                self.assertEqual(files, reference_files)


if __name__ == "__main__":
    unittest.main()
