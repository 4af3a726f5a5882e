"""The guide as a web page: the sample run's page in a real headless Chromium, driven by
playwright-core (browser/guide_probe.mjs), held against the run's XMLTV guide; tidy's verdict on
it; and a hostile title from the operator's site that stays text. Screenshots for a person to
look at go beside the binary: guide-desktop.png and guide-phone.png."""

import collections
import datetime
import fcntl
import html
import json
import os
import pathlib
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

import harness
from fault_server import FaultSites, Transform, day, replace, schedule_target

BROWSER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "browser")
BUILD = os.path.dirname(os.path.abspath(harness.TVSCHED))
# During the first sample day in Moscow, so the line at the current time shows on it.
CLOCK = "2010-05-21T10:40:00+04:00"
FIRST_DAY = "d20100521"
# The two days; the listing of the second runs past midnight, and that night stays under it.
DAYS = ["d20100521", "d20100522"]
# In titles ("Время"), an episode's title ("Конец времени") and descriptions.
SEARCH = "ВРЕМ"
HOSTILE = "<img src=x onerror=\"window.pwned=1\"> 'quoted' & </script>"
# A title of the operator's page for Наше кино (3415), which has no channel site of its own.
REPLACED = "М/ф &laquo;Ну, погоди!&raquo;".encode()


def chromium():
    return os.environ.get("TVSCHED_CHROMIUM") or shutil.which("chromium") or "/usr/bin/chromium"


def install_playwright():
    """npm ci into browser/node_modules unless the lock file's playwright-core is there; one test
    process at a time (the lock file is the lock)."""
    with open(os.path.join(BROWSER, "package-lock.json"), "rb") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        wanted = json.load(lock)["packages"]["node_modules/playwright-core"]["version"]
        try:
            with open(os.path.join(BROWSER, "node_modules", "playwright-core",
                                   "package.json"), "rb") as f:
                installed = json.load(f)["version"]
        except (OSError, ValueError, KeyError):
            installed = None
        if installed != wanted:
            subprocess.run(["npm", "ci", "--no-audit", "--no-fund", "--loglevel=error"],
                           cwd=BROWSER, check=True, stdout=subprocess.DEVNULL, timeout=600)


def probe(page, **job):
    """What guide_probe.mjs saw of the page (a path), as a dict."""
    job = dict({"chromium": chromium(), "url": pathlib.Path(page).as_uri(), "clock": CLOCK,
                "search": "", "hostile": None, "desktopShot": None, "phoneShot": None}, **job)
    done = subprocess.run(["node", os.path.join(BROWSER, "guide_probe.mjs")], cwd=BROWSER,
                          input=json.dumps(job).encode(), stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=300)
    if done.returncode != 0:
        raise AssertionError("the browser probe failed:\n" + done.stderr.decode())
    return json.loads(done.stdout)


def tidy(path):
    done = subprocess.run(["tidy", "-e", "-q", path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT)
    return done.returncode, done.stdout.decode()


def xmltv_time(text):
    return datetime.datetime.strptime(text, "%Y%m%d%H%M%S %z")


def episode(element):
    """"5 сезон, 12 серия" from the xmltv_ns episode number "4.11."."""
    number = element.findtext("episode-num[@system='xmltv_ns']")
    if number is None:
        return None
    season, part = number.split(".")[:2]
    shown = ([str(int(season) + 1) + " сезон"] if season else []) + (
        [str(int(part) + 1) + " серия"] if part else [])
    return ", ".join(shown)


def joined(texts):
    return ", ".join(text for text in texts if text) or None


def programmes(guide_path):
    """The XMLTV guide's programmes by (channel, start), with what the page's details show."""
    found = {}
    for element in ElementTree.parse(guide_path).getroot().iter("programme"):
        key = (element.get("channel"), element.get("start"))
        sub = element.findtext("sub-title")
        found[key] = {
            "start": xmltv_time(element.get("start")),
            "stop": xmltv_time(element.get("stop")) if element.get("stop") else None,
            "title": element.findtext("title"),
            "details": {
                "ep": episode(element),
                "sub": "«%s»" % sub if sub else None,
                "desc": element.findtext("desc"),
                "year": element.findtext("date"),
                "cat": joined(e.text for e in element.iter("category") if e.get("lang") == "ru"),
                "country": joined(e.text for e in element.iter("country")),
                "director": joined(e.text for e in element.iter("director")),
                "actor": joined(e.text for e in element.iter("actor")),
                "writer": joined(e.text for e in element.iter("writer")),
                "presenter": joined(e.text for e in element.iter("presenter")),
                "marks": joined(["HD" if element.find("video") is not None else None,
                                 "премьера" if element.find("premiere") is not None else None,
                                 "с субтитрами" if element.find("subtitles") is not None
                                 else None, element.findtext("rating/value")]),
                "stars": element.findtext("star-rating/value"),
            },
        }
        found[key]["searched"] = fold("\n".join(
            [found[key]["title"]] + [element.findtext(name) or "" for name in (
                "sub-title", "desc")] + [e.text for e in element.iter()
                                   if e.tag in ("director", "actor", "writer", "presenter")]))
    return found


def tab_of(start):
    """The tab of a programme that starts at `start` (XMLTV's form): its day's, or the last
    day's for the night after it."""
    return min("d" + start[:8], DAYS[-1])


def made_line(html):
    """The page's line of its zone and of the moment it was made, and the page without it."""
    match = re.search(rb'<p class="made">([^<]*)</p>', html)
    return match.group(1).decode(), html[:match.start(1)] + html[match.end(1):]


def found_text(hits, total):
    """"6 из 84 передач": the matches, and how many programmes there are."""
    word = "передачи" if total % 10 == 1 and total % 100 != 11 else "передач"
    return "%d из %d %s" % (hits, total, word)


def fold(text):
    return text.lower().replace("ё", "е")


def sample_run(workdir, today=harness.TODAY, urls=None):
    with open(os.path.join(workdir, "channels.ini"), "wb") as f:
        f.write(b"days 2 announces +\r\n")
    args = ["--xmltv", "guide.xml", "--html", "guide.html"]
    if urls is not None:
        return harness.run(workdir, harness.environment(urls, today=today), args)
    with harness.SampleSites() as sites:
        return harness.run(workdir, harness.environment(sites.urls, today=today), args)


class SamplePageTest(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="tvsched-html-")
        cls.page = os.path.join(cls._dir.name, "guide.html")
        cls.result = sample_run(cls._dir.name)
        with open(cls.page, "rb") as f:
            cls.html = f.read()
        cls.programmes = programmes(os.path.join(cls._dir.name, "guide.xml"))
        install_playwright()
        cls.facts = probe(cls.page, search=SEARCH,
                          desktopShot=os.path.join(BUILD, "guide-desktop.png"),
                          phoneShot=os.path.join(BUILD, "guide-phone.png"))

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def on_day(self, day_id):
        return {key: p for key, p in self.programmes.items() if tab_of(key[1]) == day_id}

    def test_the_run_writes_a_page_of_its_own_that_fetches_nothing(self):
        self.assertEqual(self.result.returncode, 3, self.result.stderr)
        self.assertTrue(self.html.startswith(b"<!DOCTYPE html>\n<html lang=\"ru\">"))
        self.assertIsNone(re.search(rb"(?i)(https?|ftp|data|javascript):|//|\bsrc=|@import",
                                    self.html))
        self.assertEqual(set(re.findall(rb'href="([^"]*)"', self.html)),
                         {b"#" + day.encode() for day in DAYS})
        self.assertEqual(self.facts["requests"], [pathlib.Path(self.page).as_uri()] * 2)
        self.assertEqual(self.facts["errors"], [])
        # The zone of its times and the moment it was made (the run's start, which its days are
        # counted from); a run later the same day writes the same page but for that moment.
        line, rest = made_line(self.html)
        self.assert_made(line, harness.TODAY)
        with tempfile.TemporaryDirectory(prefix="tvsched-html-") as later:
            again = sample_run(later, today="2010-05-21 23:10:00")
            self.assertEqual(again.returncode, 3, again.stderr)
            with open(os.path.join(later, "guide.html"), "rb") as f:
                later_line, later_rest = made_line(f.read())
            self.assert_made(later_line, "2010-05-21 23:10:00")
            self.assertEqual(later_rest, rest)

    def assert_made(self, line, started):
        match = re.fullmatch(r"Время: Europe/Moscow \(UTC\+04:00\)\. Составлено 21 мая 2010 в "
                             r"(\d\d:\d\d)\.", line)
        self.assertIsNotNone(match, line)
        made = datetime.datetime.strptime("2010-05-21 " + match.group(1), "%Y-%m-%d %H:%M")
        start = datetime.datetime.strptime(started, "%Y-%m-%d %H:%M:%S")
        self.assertEqual(made, start.replace(second=0), (line, started))

    def test_tidy_has_nothing_to_say(self):
        self.assertEqual(tidy(self.page), (0, ""))

    def test_the_page_holds_its_style_and_script_files_as_they_are(self):
        assets = os.path.join(harness.REPO, "src", "guide", "assets")
        for name, tag in (("guide.css", "style"), ("guide.js", "script")):
            with open(os.path.join(assets, name), encoding="utf-8") as f:
                self.assertIn("<%s>%s</%s>" % (tag, f.read(), tag), self.html.decode())
        # The script is read by Node.js's own parser, as a linter would.
        checked = subprocess.run(["node", "--check", os.path.join(assets, "guide.js")],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
        self.assertEqual((checked.returncode, checked.stdout), (0, b""))

    def test_one_block_per_programme_on_the_day_it_starts(self):
        blocks = collections.Counter((b["channel"], b["start"]) for b in self.facts["blocks"])
        self.assertEqual(set(blocks), set(self.programmes))
        self.assertEqual(set(blocks.values()), {1})
        for block in self.facts["blocks"]:
            key = (block["channel"], block["start"])
            self.assertEqual(block["day"], tab_of(block["start"]), key)
            self.assertEqual((block["title"], block["tooltip"]),
                             (self.programmes[key]["title"],) * 2, key)
        self.assertEqual(self.facts["days"], DAYS)

    def test_blocks_do_not_overlap_and_their_widths_follow_the_durations(self):
        boxes = self.facts["boxes"]
        self.assertEqual(sorted((b["channel"], b["start"]) for b in boxes), sorted(self.programmes))
        minute = self.facts["minuteWidth"]
        self.assertGreater(minute, 0)
        rows = collections.defaultdict(list)
        # The last day's grid runs on through the night after it, to the whole hour after the
        # night's last stop.
        ends = {day: datetime.datetime.fromtimestamp(int(to), datetime.timezone.utc)
                for day, to in re.findall(r'id="(d\d+)" data-from="\d+" data-to="(\d+)"',
                                          self.html.decode())}
        night = [p for key, p in self.programmes.items() if key[1][:8] > DAYS[-1][1:]]
        self.assertGreater(len(night), 1)
        last_stop = max(p["stop"] for p in night)
        self.assertEqual(ends[DAYS[-1]] - last_stop, datetime.timedelta(
            minutes=-last_stop.minute % 60))
        for box in boxes:
            rows[box["channel"], tab_of(box["start"])].append(box)
            p = self.programmes[box["channel"], box["start"]]
            midnight = p["start"].replace(hour=0, minute=0, second=0) + datetime.timedelta(days=1)
            if tab_of(box["start"]) == DAYS[-1]:
                midnight = ends[DAYS[-1]]
            end = min(p["stop"] or midnight, midnight)
            minutes = (end - p["start"]).total_seconds() / 60
            # A block leaves a gap of 2px to the next.
            self.assertAlmostEqual(box["width"] + 2, minutes * minute, delta=0.01,
                                   msg=(box["channel"], box["start"]))
        for key, row in rows.items():
            row.sort(key=lambda b: b["left"])
            for before, after in zip(row, row[1:]):
                self.assertGreaterEqual(after["left"], before["right"] - 0.01,
                                        (key, before["start"], after["start"]))

    def test_a_click_or_a_tap_opens_the_details(self):
        clicked = self.programmes[tuple(self.facts["clicked"].values())]
        self.assertTrue(clicked["details"]["desc"])
        self.assertFalse(self.facts["detailsBefore"])
        details = self.facts["details"]
        self.assertEqual(details["title"], clicked["title"])
        self.assertEqual(details["fields"], clicked["details"])
        # Every block carries what the guide says of its programme.
        for block in self.facts["blocks"]:
            self.assertEqual(block["details"], self.programmes[block["channel"], block["start"]][
                "details"], block["start"])
        self.assertIn(clicked["start"].strftime("%H:%M") + "–" + clicked["stop"].strftime("%H:%M"),
                      details["when"])
        self.assertFalse(self.facts["detailsAfterEscape"])
        self.assertIn(self.facts["phone"]["tapped"]["title"],
                      [p["title"] for p in self.programmes.values()])

    def test_the_search_finds_titles_descriptions_and_credits_and_walks_the_matches(self):
        search = self.facts["search"]
        shown = self.on_day(FIRST_DAY)
        word = fold(SEARCH)
        wanted = sorted(p["title"] for p in shown.values() if word in p["searched"])
        self.assertGreater(len(wanted), 1)
        self.assertLess(len(wanted), len(shown))
        # An episode's title holds the word where the title does not.
        self.assertIn("Доктор Кто", wanted)
        self.assertEqual(search["before"], len(shown))
        self.assertEqual(sorted(search["after"]), wanted)
        everywhere = [key for key, p in self.programmes.items() if word in p["searched"]]
        self.assertEqual(search["found"], found_text(len(everywhere), len(self.programmes)))
        self.assertEqual(found_text(21, 21), "21 из 21 передачи")
        # The first match is brought into view; Enter goes to the next, across the days, and
        # from the last to the first; Shift+Enter back.
        order = [(b["channel"], b["start"]) for b in self.facts["blocks"]]
        hits = [key for key in order if key in everywhere]
        walk = search["walk"]
        self.assertEqual([(w["channel"], w["start"]) for w in walk], hits + hits[:1])
        self.assertTrue(all(w["shown"] and w["inView"] for w in walk), walk)
        self.assertGreater(len({start[:8] for _, start in hits}), 1)
        self.assertEqual((search["back"]["channel"], search["back"]["start"]), hits[-1])
        # An empty search shows every programme again, of the day in view.
        self.assertEqual(search["cleared"], len(self.on_day("d" + hits[-1][1][:8])))

    def test_the_line_at_the_current_time(self):
        self.assertEqual(self.facts["shownDays"], [FIRST_DAY])
        line = self.facts["line"]
        self.assertIsNotNone(line)
        now = datetime.datetime.fromisoformat(CLOCK)
        on = {key for key, p in self.programmes.items()
              if p["start"] <= now and p["stop"] and now < p["stop"]}
        self.assertEqual(len(on), 7)
        self.assertEqual({(b["channel"], b["start"]) for b in self.facts["onNow"]}, on)
        for block in self.facts["onNow"]:
            self.assertLess(block["left"], line["x"])
            self.assertLess(line["x"] + line["width"], block["right"])

    def test_phone_dark_mode_and_print(self):
        phone = self.facts["phone"]
        self.assertEqual(phone["pageWidth"], 390)  # the grid scrolls sideways, not the page
        self.assertGreater(phone["scrolled"], 1000)
        self.assertEqual(phone["nameLeft"], 0)  # the names stay in view
        self.assertGreater(phone["nameWidth"], 50)
        self.assertNotEqual(self.facts["light"], self.facts["dark"])
        self.assertEqual(self.facts["print"], {"days": len(DAYS), "blocks": len(self.programmes),
                                               "positions": ["static"], "ruler": False,
                                               "search": False})
        for name in ("guide-desktop.png", "guide-phone.png"):
            with open(os.path.join(BUILD, name), "rb") as f:
                self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n", name)


class HostileTitleTest(unittest.TestCase):
    def test_a_title_with_markup_is_shown_as_text_and_runs_nothing(self):
        with tempfile.TemporaryDirectory(prefix="tvsched-html-") as workdir:
            with FaultSites() as sites:
                sites.fault("operator", schedule_target("3415", day(harness.TODAY, 0)),
                            Transform(replace(REPLACED, html.escape(HOSTILE).encode())))
                result = sample_run(workdir, urls=sites.urls)
            self.assertEqual(result.returncode, 3, result.stderr)
            titles = [p["title"] for p in programmes(os.path.join(workdir, "guide.xml")).values()]
            self.assertEqual(titles.count(HOSTILE), 1)
            page = os.path.join(workdir, "guide.html")
            with open(page, "rb") as f:
                self.assertNotIn(b"<img", f.read())
            self.assertEqual(tidy(page), (0, ""))
            install_playwright()
            facts = probe(page, hostile=HOSTILE)
        hostile = facts["hostile"]
        self.assertEqual((hostile["blocks"], hostile["tooltips"], hostile["visible"]),
                         (1, [HOSTILE], True))
        self.assertEqual(hostile["details"]["title"], HOSTILE)
        self.assertEqual((hostile["images"], hostile["pwned"], hostile["pwnedAfterClick"]),
                         (0, "undefined", "undefined"))
        self.assertEqual(facts["errors"], [])


if __name__ == "__main__":
    unittest.main()
