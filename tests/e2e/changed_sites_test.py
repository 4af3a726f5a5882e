"""A site that has changed is told, not swallowed. On the sample sites with one kind of page's
markup changed as sites change it (class names renamed, the pages otherwise the same), a run ends
with status 3 and one line that names the host and the kind of page; a run that reads none of
the operator's day pages leaves schedule.new, channels.ini and the guides as they were, and so
does a grab with its output; a channel site's change leaves the operator's schedule written. The
guide keeps a channel's day from the page cache's last good copy of its page. The samples as they
are give no such line, at one job and at eight, cold and warm.

The sample sites link two pages that they do not have, on purpose (the demo shows a run that
lost pages); here those two are served, so that a run of the samples ends with status 0."""

import os
import re
import subprocess
import unittest

import harness
from fault_server import FaultSites, Status, Transform, day, schedule_target

CHANNELS_INI = b"days 2 announces +\r\n"
GUIDES = ("--xmltv", "guide.xml", "--html", "guide.html")
OUTPUTS = ("schedule.new", "channels.ini", "guide.xml", "guide.html")
HINT = "\"tvsched URL\" shows a page's elements)"
CHANGED = "(the site's pages may have changed; " + HINT


def sample(*parts):
    with open(os.path.join(harness.REPO, "samples", *parts), "rb") as f:
        return f.read()


def renamed(*pairs):
    """A change of a page: these class names (or other markup) renamed, where it has them."""
    def change(page):
        for old, new in pairs:
            page = page.replace(old.encode(), new.encode())
        return page
    return change


def serve(sites, changes=()):
    """The sample sites with `changes` ((site, target, change) as FaultSites takes a target),
    and the two pages that the samples link and do not have, changed as their site is."""
    mended = [("operator", "/tv/announce/1099.xl", sample("operator", "announce", "1001.html")
               .replace("Звёздные врата: SG-1".encode(), "Бегущий по лезвию".encode())),
              ("firstch", "/owa/win/one_wap.prog?id=9", sample("firstch", "prog-2.html")
               .replace("Контрольная закупка".encode(), "Пусть говорят".encode()))]
    for site, target, page in mended:
        for where, named, change in changes:
            if where == site and (target == named or
                                  named.endswith("*") and target.startswith(named[:-1])):
                page = change(page)
        sites.fault(site, target, Status(200, page))
    for site, target, change in changes:
        sites.fault(site, target, Transform(change))


def on_host(text, sites):
    """`text` with each site's host ("127.0.0.1:PORT") written as {site}."""
    for site, host in sites.hosts.items():
        text = text.replace(host, "{%s}" % site)
    return text


class ChangedSitesTest(harness.Case):
    def run_in(self, sites, args=GUIDES, files=None, **settings):
        """A run of two days in a fresh folder that holds `files` before it; its result, the
        outputs it left ({name: bytes}) and its stderr with the sites' addresses written as
        {SITE} and their hosts as {site}."""
        workdir = self.folder(dict({"channels.ini": CHANNELS_INI}, **(files or {})))
        result = harness.run(workdir, harness.environment(sites.urls, **settings), args)
        left = self.read_files(workdir)
        stderr = harness.with_site_names(result.stderr, sites.urls).decode()
        return result, left, on_host(stderr, sites)

    def test_the_samples_as_they_are_give_no_such_line(self):
        cache = os.path.join(self.workdir, "cache")
        with FaultSites() as sites:
            serve(sites)
            runs = {"one job": self.run_in(sites),
                    "eight jobs": self.run_in(sites, GUIDES + ("--jobs", "8")),
                    "cold": self.run_in(sites, TVSCHED_CACHE_DIR=cache),
                    "warm": self.run_in(sites, TVSCHED_CACHE_DIR=cache)}
        first = runs["one job"][1]
        for name, (result, left, stderr) in runs.items():
            with self.subTest(name):
                self.assertEqual((result.returncode, stderr), (0, ""))
                self.assertEqual(sorted(left), sorted(OUTPUTS))
                self.assertEqual(left["schedule.new"], first["schedule.new"])

    def test_a_changed_kind_of_page_is_told_by_its_host(self):
        yesterday = {"schedule.new": b"yesterday's schedule\n", "guide.xml": b"<tv/>\n",
                     "guide.html": b"<p>yesterday</p>\n"}
        first_day = schedule_target("3415", day(harness.TODAY, 0))
        # 7 channels, 2 days and the day after for the guide's stops: 21 day pages.
        cases = [
            # name, changes, lines, whether the files are left as they were, or else a text of
            # the samples' schedule.new that is gone and one that stays
            ("the operator's day pages",
             [("operator", "/tv/lite.xl?*", renamed(('class="program"', 'class="item"'),
                                                    ('class="time"', 'class="hour"')))],
             ["21 of 21 day pages of {operator} held no schedule that tvsched can read " + CHANGED,
              "no day page of {operator} could be read; schedule.new, channels.ini, guide.xml "
              "and guide.html are left as they were"],
             None),
            ("the operator's announce pages",
             [("operator", "/tv/announce/*", renamed(('class="brief"', 'class="summary"')))],
             ["44 of 44 announce pages of {operator} held no announce that tvsched can read "
              + CHANGED],
             ("Команда SG-1 проходит через звёздные врата", "06:00 Звёздные врата: SG-1")),
            ("one of the operator's day pages",
             [("operator", first_day, renamed(('class="data"', 'class="list"')))],
             ["1 of 21 day pages of {operator} held no schedule that tvsched can read (the "
              "first: {OPERATOR}" + first_day + "; " + HINT],
             ("Наше кино, пт 21.05.2010", "Наше кино, сб 22.05.2010")),
            ("a channel site's day pages",
             [("axnscifi", "/shows/schedule/*", renamed(
                 ('class="schedule"', 'class="listing"'), ('class="time"', 'class="start"'),
                 ('class="schedule-title"', 'class="title"')))],
             ["2 of 2 day pages of {axnscifi} held no schedule that tvsched can read " + CHANGED],
             ("Команда SG-1 находит планету", "06:00 Звёздные врата: SG-1")),
            ("a channel site's telecast pages",
             [("syfy", "/programmes/*", renamed(('class="inner-container"', 'class="text"')))],
             ["8 of 8 telecast pages of {syfy} held no text that tvsched can read " + CHANGED],
             ("ФБР расследует необъяснимые явления", "Хранилище 13")),
            ("the channel list",
             [("operator", "/tv/lite.xl", renamed(('name="channel"', 'name="ch"')))],
             ["cannot read the channel list at {OPERATOR}/tv/lite.xl: the page lists no channel "
              "that tvsched can read " + CHANGED],
             None),
        ]
        with FaultSites() as sites:
            serve(sites)
            _, samples, _ = self.run_in(sites)
            for name, changes, lines, gone in cases:
                for files in (yesterday, {}):
                    with self.subTest(name, files=sorted(files)):
                        with FaultSites() as changed:
                            serve(changed, changes)
                            result, left, stderr = self.run_in(changed, files=files)
                        self.assertEqual(result.returncode, 3)
                        self.assertEqual(stderr, "".join("tvsched: %s\n" % line
                                                         for line in lines))
                        if gone is None:
                            self.assertEqual(left, dict({"channels.ini": CHANNELS_INI}, **files))
                            continue
                        self.assertEqual(sorted(left), sorted(OUTPUTS))
                        schedule = left["schedule.new"].decode("cp1251")
                        self.assertIn(gone[0], samples["schedule.new"].decode("cp1251"))
                        self.assertNotIn(gone[0], schedule)
                        self.assertIn(gone[1], schedule)

    def test_a_grab_that_reads_no_listing_writes_nothing(self):
        link = self.grabber()
        os.mkdir(self.path("conf"))
        config = os.path.join(self.workdir, "conf", "grab.conf")
        with open(config, "wb") as f:
            f.write(b"days 1 announces -\r\n")
        with FaultSites() as sites:
            serve(sites, [("operator", "/tv/lite.xl?*", renamed(('class="data"', 'class="list"')))])
            for output in ("guide.xml", None):
                with self.subTest(output=output):
                    args = ["--quiet", "--config-file", config]
                    if output:
                        args += ["--output", output]
                    result = subprocess.run([link, *args], cwd=self.workdir,
                                            env=harness.environment(sites.urls),
                                            stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                            timeout=120)
                    self.assertEqual(result.returncode, 3)
                    self.assertEqual(result.stdout, b"")
                    left = ("%s and guide.xml are left as they were" % config if output else
                            "%s is left as it was, and no guide is written" % config)
                    self.assertEqual(on_host(result.stderr.decode(), sites),
                                     "tv_grab_ru_tvsched: 14 of 14 day pages of {operator} held "
                                     "no schedule that tvsched can read " + CHANGED + "\n"
                                     "tv_grab_ru_tvsched: no day page of {operator} could be "
                                     "read; " + left + "\n")
                    self.assertFalse(os.path.exists(self.path("guide.xml")))
                    with open(config, "rb") as f:
                        self.assertEqual(f.read(), b"days 1 announces -\r\n")

    def test_the_guides_keep_a_channel_that_fell_silent(self):
        silent = [("operator", "/tv/lite.xl?channel=3460&*",
                   renamed(('class="program"', 'class="item"')))]
        cache = os.path.join(self.workdir, "cache")
        with FaultSites() as sites:
            serve(sites)
            _, good, _ = self.run_in(sites, TVSCHED_CACHE_DIR=cache)
            for site, target, change in silent:
                sites.fault(site, target, Transform(change))
            runs = {setting: self.run_in(sites, TVSCHED_CACHE_DIR=cache,
                                         TVSCHED_KEEP_LAST_GOOD=setting)
                    for setting in ("yes", "no")}

        def programmes(guide, channel):
            return re.findall(rb'<programme [^>]*channel="%s\.ntvplus\.ru".*?</programme>'
                              % channel.encode(), guide, re.S)

        told = ("tvsched: 3 of 21 day pages of {operator} held no schedule that tvsched can "
                "read (the first: {OPERATOR}" + schedule_target("3460", day(harness.TODAY, 0))
                + "; " + HINT + "\n")
        kept, left = runs["yes"][1], runs["no"][1]
        self.assertEqual((runs["yes"][0].returncode, runs["yes"][2]), (3, (
            "tvsched: the guide keeps 18 programmes from the last good copies of 2 day pages "
            "that were lost or not understood\n") + told))
        self.assertEqual((runs["no"][0].returncode, runs["no"][2]), (3, told))
        # The guides keep the channel as the last good run showed it; schedule.new shows what
        # this run read.
        self.assertEqual(len(programmes(good["guide.xml"], "3460")), 18)
        self.assertEqual(programmes(kept["guide.xml"], "3460"),
                         programmes(good["guide.xml"], "3460"))
        self.assertEqual(programmes(kept["guide.xml"], "3415"),
                         programmes(good["guide.xml"], "3415"))
        self.assertEqual(programmes(left["guide.xml"], "3460"), [])
        self.assertIn("Звёздные врата: SG-1".encode(), kept["guide.html"])
        self.assertNotIn("Звёздные врата: SG-1".encode(), left["guide.html"])
        for run in (kept, left):
            self.assertNotIn("AXN SciFi, пт 21.05.2010".encode("cp1251"), run["schedule.new"])
            self.assertIn("Наше кино, пт 21.05.2010".encode("cp1251"), run["schedule.new"])


if __name__ == "__main__":
    unittest.main()
