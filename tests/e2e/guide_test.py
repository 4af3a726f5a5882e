"""The guide as TV software loads it: the sample sites' seven-day guide (a stop on every
programme, every programme of schedule.new in it once, the elements the pages hold); no stop
across a day page that was lost or gave nothing; the nights the clocks change in Moscow; and the
sites' days read alike on machines in Moscow, Vladivostok and UTC."""

import collections
import datetime
import os
import re
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
import zoneinfo

import harness
from fault_server import (FaultSites, Status, Transform, firstch_day_target,
                          hallmark_day_target, schedule_target, spti_day_target,
                          universal_day_target)

DTD = "/usr/share/xmltv/xmltv.dtd"
MOSCOW = zoneinfo.ZoneInfo("Europe/Moscow")


def xmltv_time(text):
    return datetime.datetime.strptime(text, "%Y%m%d%H%M%S %z")


def guide_run(workdir, urls, days, today=harness.TODAY, zone=harness.ZONE, args=()):
    with open(os.path.join(workdir, "channels.ini"), "wb") as f:
        f.write(b"days %d announces +\r\n" % days)
    return harness.run(workdir, harness.environment(urls, today=today, zone=zone),
                       ["--xmltv", "guide.xml", *args])


def programmes(path):
    """[(channel, element)] in document order."""
    root = ElementTree.parse(path).getroot()
    return [(p.get("channel").split(".")[0], p) for p in root.iter("programme")]


def listed(schedule):
    """(channel name, "HH:MM") of each programme line of schedule.new's programme blocks."""
    found = collections.Counter()
    channel = None
    for line in schedule.decode("cp1251").split("\n"):
        heading = re.match(r"\d+ \w+ \d{4}\. (.*)", line)
        if heading:
            channel = None if "(Анонс gmt+3)" in line else heading.group(1).rsplit(", ", 1)[0]
        elif channel and re.match(r"\d\d:\d\d \S", line):
            found[channel, line[:5]] += 1
    return found


class SampleGuideTest(unittest.TestCase):
    """The seven-day guide from the sample sites."""

    @classmethod
    def setUpClass(cls):
        cls._dir = tempfile.TemporaryDirectory(prefix="tvsched-guide-")
        cls.workdir = cls._dir.name
        os.mkdir(os.path.join(cls.workdir, "plain"))
        with harness.SampleSites() as sites:
            cls.result = guide_run(cls.workdir, sites.urls, 7)
            cls.log = sites.log()
            cls.urls = sites.urls
        cls.path = os.path.join(cls.workdir, "guide.xml")
        cls.programmes = programmes(cls.path)
        cls.names = {c.get("id").split(".")[0]: c.findtext("display-name")
                     for c in ElementTree.parse(cls.path).getroot().iter("channel")}

    @classmethod
    def tearDownClass(cls):
        cls._dir.cleanup()

    def find(self, channel, title, nth=0):
        found = [p for c, p in self.programmes if c == channel and p.findtext("title") == title]
        self.assertGreater(len(found), nth, (channel, title))
        return found[nth]

    def test_every_programme_has_a_stop_and_every_listed_one_is_there_once(self):
        self.assertEqual(self.result.returncode, 3, self.result.stderr)
        self.assertEqual([p.get("start") for _, p in self.programmes if not p.get("stop")], [])
        with open(os.path.join(self.workdir, "schedule.new"), "rb") as f:
            schedule = listed(f.read())
        guide = collections.Counter((self.names[c], xmltv_time(p.get("start")).strftime("%H:%M"))
                                    for c, p in self.programmes)
        self.assertEqual(guide, schedule)
        self.assertEqual(len(self.programmes), 7 * 52)
        checked = subprocess.run(["tv_validate_file", "--dtd-file", DTD, self.path],
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual((checked.stdout.decode().strip().splitlines()[-1], checked.returncode),
                         ("Validated ok.", 0))
        sort = subprocess.run(["tv_sort", "--duplicate-error", "--output", self.path + ".sorted",
                               self.path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self.assertEqual((sort.stdout, sort.returncode), (b"", 0))

    def test_the_day_after_the_last_is_read_for_its_listings_alone(self):
        eighth = datetime.date(2010, 5, 28)
        listings = ["operator " + schedule_target(channel, eighth) for channel in self.names]
        # The eighth day's listings are the last pages read, and nothing else of that day is.
        self.assertEqual(sorted(self.log[-len(listings):]), sorted(listings))
        others = {site + " " + target(eighth) for site, target in (
            ("axnscifi", spti_day_target), ("set", spti_day_target),
            ("syfy", universal_day_target), ("universal", universal_day_target),
            ("hallmark", hallmark_day_target), ("firstch", firstch_day_target))}
        self.assertEqual(others & set(self.log), set())
        # schedule.new and channels.ini are those of a run without the guide.
        plain = os.path.join(self.workdir, "plain")
        with open(os.path.join(plain, "channels.ini"), "wb") as f:
            f.write(b"days 7 announces +\r\n")
        with harness.SampleSites() as sites:
            without = harness.run(plain, harness.environment(sites.urls))
        for name in ("schedule.new", "channels.ini"):
            with open(os.path.join(plain, name), "rb") as a, \
                    open(os.path.join(self.workdir, name), "rb") as b:
                self.assertEqual(a.read(), b.read(), name)
        pages = lambda out: int(re.findall(rb"\((\d+) pages\)", out)[-1])  # noqa: E731
        self.assertEqual(pages(self.result.stdout), pages(without.stdout) + len(self.names))

    def test_the_elements_the_pages_hold(self):
        first, second = self.find("3460", "Звёздные врата: SG-1"), \
            self.find("3460", "Звёздные врата: SG-1", 1)
        self.assertEqual([e.text for e in first.iter("episode-num")], ["4.11.", "S05E12"])
        self.assertEqual([e.text for e in second.iter("episode-num")], ["4.12.", "S05E13"])
        self.assertEqual([e.get("system") for e in first.iter("episode-num")],
                         ["xmltv_ns", "onscreen"])
        self.assertEqual(self.find("3460", "Новости кино").find("episode-num").text, ".17.")
        self.assertEqual(self.find("3452", "Хранилище 13").find("episode-num").text, "0..")

        who = self.find("3460", "Доктор Кто")
        self.assertEqual(who.findtext("sub-title"), "Конец времени")
        self.assertNotIn("Конец времени", who.findtext("desc"))
        self.assertIsNotNone(who.find("premiere"))
        self.assertEqual(who.findtext("credits/actor"), "Дэвид Теннант")

        ivan = self.find("3415", "Иван Васильевич меняет профессию")
        self.assertEqual(ivan.findtext("credits/director"), "Леонид Гайдай")
        self.assertNotIn("Режиссёр", ivan.findtext("desc"))
        self.assertEqual([e.text for e in self.find("3375", "Маленький домик в прериях")
                          .iter("actor")], ["Майкл Лэндон", "Мелисса Гилберт"])
        self.assertEqual([e.text for e in self.find("3385", "Доброе утро").iter("presenter")],
                         ["Екатерина Стриженова", "Андрей Малахов"])

        operator = self.urls["TVSCHED_OPERATOR_URL"]
        self.assertEqual(first.find("icon").get("src"), operator + "/img/announce/1001.jpg")
        self.assertEqual(first.findtext("url"), operator + "/tv/announce/1001.xl")
        self.assertEqual(first.findtext("star-rating/value"), "8.4/10")
        self.assertEqual((first.findtext("date"), [e.text for e in first.iter("country")]),
                         ("2001", ["США", "Канада"]))

        def categories(programme):
            return [(e.get("lang"), e.text) for e in programme.iter("category")]
        crew = self.find("3415", "Экипаж")
        self.assertEqual(categories(crew), [("ru", "Художественный фильм"),
                                            ("en", "Movie / Drama"), ("en", "Movie")])
        self.assertEqual(crew.find("rating").get("system"), "RU")
        self.assertEqual(crew.findtext("rating/value"), "16+")
        self.assertEqual(categories(self.find("3415", "Ну, погоди!")),
                         [("ru", "Мультфильм"), ("en", "Cartoons / Puppets"), ("en", "Movie")])
        self.assertEqual(categories(self.find("3385", "Участок")),
                         [("ru", "Телесериал"), ("en", "Movie / Drama"), ("en", "Series")])
        self.assertEqual(self.find("3460", "За гранью возможного").findtext("video/quality"),
                         "HDTV")
        self.assertEqual(self.find("3385", "Новости", 1).find("subtitles").get("type"), "onscreen")
        # A channel site's item past midnight joins the programme of its time on the next day.
        wormholes = [p for c, p in self.programmes
                     if c == "3452" and p.findtext("title") == "Через червоточину"]
        self.assertEqual([(p.get("start")[6:], p.findtext("desc")) for p in wormholes],
                         [("%02d003000 +0400" % day, "Морган Фриман рассказывает о загадках "
                           "Вселенной.") for day in range(22, 29)])
        # No "| ", nor a no-break space, in any text.
        for _, programme in self.programmes:
            for element in programme.iter():
                self.assertNotIn("| ", element.text or "")
                self.assertNotIn("\xa0", element.text or "")


def listing(title, times):
    """A day schedule page of the operator's that lists `times` [(HH:MM, title)]."""
    rows = "".join('<div class="program"><div class="time">%s</div><div class="content">%s'
                   "</div></div>\n" % item for item in times)
    return ('<!DOCTYPE html>\n<html><head><meta charset="utf-8"></head><body>\n'
            '<div id="tvguide">\n<h1>%s</h1>\n<div class="data">\n<div class="row2">\n%s'
            "</div>\n</div>\n</div>\n</body></html>\n" % (title, rows)).encode()


class StopsTest(harness.Case):
    def test_no_stop_across_a_day_page_that_was_lost_or_gave_nothing(self):
        today = datetime.date.fromisoformat(harness.TODAY[:10])
        with FaultSites() as sites:
            for channel, index, fault in (
                    ("3460", 1, Status(404)),  # lost
                    ("3452", 1, Transform(lambda page: listing("SyFy", []))),  # gives nothing
                    ("3375", 3, Status(404))):  # the day after the last, lost
                sites.fault("operator", schedule_target(channel, today + datetime.timedelta(
                    days=index)), fault)
            result = guide_run(self.workdir, sites.urls, 3)
            urls = sites.urls
        lost, count = harness.losses(result.stderr, urls)
        self.assertEqual(sorted(set(lost)), sorted(set(harness.MISSING) | {
            "{OPERATOR}/tv/lite.xl?channel=3460&day=22.%205.2010",
            "{OPERATOR}/tv/lite.xl?channel=3375&day=24.%205.2010"}))
        self.assertEqual(count, len(lost))
        without_stop = [(c, p.get("start")) for c, p in programmes(self.path("guide.xml"))
                        if not p.get("stop")]
        self.assertEqual(without_stop, [("3375", "20100523130000 +0400"),
                                        ("3452", "20100522003000 +0400"),
                                        ("3460", "20100521233000 +0400")])


def cut_text(tail, bound_within):
    """A description of words whose 64 KB bound falls `bound_within` bytes into its last word:
    a sentence of filler words, then `tail`."""
    head = tail[:tail.rindex(" ") + 1]
    filler_bytes = 65536 - bound_within - len((". " + head).encode())
    filler = "слово " * (filler_bytes // len("слово ".encode()))
    filler = filler.rstrip() + "a" * (filler_bytes - len(filler.rstrip().encode()))
    return filler + ". " + tail


class CutTextsTest(harness.Case):
    def test_a_text_cut_to_its_bound_gives_no_piece_of_a_word(self):
        # Two descriptions of the sample's day page, cut inside their last word: the guide has
        # the whole genres and countries before it, and no piece of one.
        texts = {"Семейный сериал": cut_text("Жанр: комедия, приключения", 4),
                 "Детективный сериал": cut_text("Страна: США, 1982", 2)}
        target = schedule_target("3375", datetime.date.fromisoformat(harness.TODAY[:10]))

        def change(page):
            for old, new in texts.items():
                page = page.replace(("<p>%s</p>" % old).encode(), ("<p>%s</p>" % new).encode())
            return page
        with FaultSites() as sites:
            sites.fault("operator", target, Transform(change))
            result = guide_run(self.workdir, sites.urls, 1)
        self.assertIn(b"channel 3375: 2 texts cut to 64 KB", result.stderr)
        cut = [p for c, p in programmes(self.path("guide.xml"))
               if c == "3375" and any(len(d.text or "") > 30000 for d in p.iter("desc"))]
        self.assertEqual(len(cut), 2)
        categories = [[c.text for c in p.iter("category") if c.get("lang") == "ru"]
                      for p in cut]
        countries = [[c.text for c in p.iter("country")] for p in cut]
        self.assertIn("комедия", categories[0])
        self.assertEqual([c for c in categories[0] if c.startswith("пр")], [])
        self.assertIn("США", countries[1])
        self.assertEqual([c for c in countries[1] if re.search(r"\d", c)], [])
        for programme in cut:
            self.assertNotRegex(programme.findtext("desc"), r"(пр|, 19)$")


class NightsTest(unittest.TestCase):
    """The nights the clocks change in Moscow, each read by machines in three zones at two
    moments: 19:00 in Moscow on the day before (02:00 or 03:00 of the next day in Vladivostok)
    and 22:30 UTC on the day before (the night itself in Moscow)."""

    NIGHTS = {
        # The clocks go forward from 02:00 +0300 to 03:00 +0400: 02:00 and 02:30 do not exist
        # and are read with the offset before the change, so 02:00 and 03:00 come to one moment.
        datetime.date(2010, 3, 28): (
            [("00:30", "A"), ("01:30", "B"), ("02:00", "C"), ("02:30", "D"), ("03:00", "E"),
             ("04:00", "F"), ("06:00", "G")],
            [("A", "003000 +0300"), ("B", "013000 +0300"), ("C", "030000 +0400"),
             ("D", "033000 +0400"), ("F", "040000 +0400"), ("G", "060000 +0400")],
            ['AXN SciFi, 28 March 2010: "E" at 03:00 starts at the same moment as "C" at 02:00 '
             "(03:00 +0400); it is left out of the guide"]),
        # The clocks go back from 03:00 +0400 to 02:00 +0300; 02:20 after 02:40 is the second
        # pass of the hour.
        datetime.date(2010, 10, 31): (
            [("00:30", "A"), ("01:30", "B"), ("02:40", "C"), ("02:20", "D"), ("02:50", "E"),
             ("03:30", "F"), ("06:00", "G")],
            [("A", "003000 +0400"), ("B", "013000 +0400"), ("C", "024000 +0400"),
             ("D", "022000 +0300"), ("E", "025000 +0300"), ("F", "033000 +0300"),
             ("G", "060000 +0300")], []),
        # For good, from 02:00 +0400 to 01:00 +0300.
        datetime.date(2014, 10, 26): (
            [("00:30", "A"), ("01:40", "B"), ("01:20", "C"), ("02:00", "D"), ("06:00", "G")],
            [("A", "003000 +0400"), ("B", "014000 +0400"), ("C", "012000 +0300"),
             ("D", "020000 +0300"), ("G", "060000 +0300")], []),
    }

    def run_night(self, night, moment, zone):
        listed_times, _, _ = self.NIGHTS[night]
        with tempfile.TemporaryDirectory(prefix="tvsched-night-") as workdir:
            with FaultSites() as sites:
                sites.fault("operator", schedule_target("3460", night),
                            Transform(lambda page: listing("AXN SciFi", listed_times)))
                today = moment.astimezone(zoneinfo.ZoneInfo(zone)).strftime("%Y-%m-%d %H:%M:%S")
                result = guide_run(workdir, sites.urls, 2, today=today, zone=zone)
                requested = sorted(r.target for r in sites.requests() if r.site == "operator"
                                   and "channel=3460" in r.target)
            files = {"stderr": harness.with_site_names(result.stderr, sites.urls)}
            for name in ("guide.xml", "schedule.new"):
                with open(os.path.join(workdir, name), "rb") as f:
                    files[name] = harness.with_site_names(f.read(), sites.urls)
            return result, files, requested

    def test_no_programme_lost_or_moved_and_the_same_days_in_every_zone(self):
        for night, (_, starts, warnings) in self.NIGHTS.items():
            day_before = datetime.datetime.combine(night - datetime.timedelta(days=1),
                                                   datetime.time(19, 0), MOSCOW)
            late = datetime.datetime.combine(night - datetime.timedelta(days=1),
                                             datetime.time(22, 30), datetime.timezone.utc)
            for moment, elsewhere in ((day_before, "Asia/Vladivostok"), (late, "UTC")):
                with self.subTest(night=str(night), moment=str(moment)):
                    result, files, requested = self.run_night(night, moment, "Europe/Moscow")
                    self.assertEqual(result.returncode, 3, result.stderr)
                    shown = [(p.findtext("title"), p.get("start"), p.get("stop"))
                             for c, p in programmes_of(files["guide.xml"])
                             if c == "3460" and len(p.findtext("title")) == 1]
                    self.assertEqual([(t, s[8:]) for t, s, _ in shown], starts)
                    self.assertTrue(all(s.startswith(night.strftime("%Y%m%d"))
                                        for _, s, _ in shown))
                    # Each stops where the next starts, the last at the next kept one.
                    self.assertEqual([stop for _, _, stop in shown[:-1]],
                                     [start for _, start, _ in shown[1:]])
                    told = [line for line in result.stderr.decode().splitlines()
                            if "left out of the guide" in line]
                    self.assertEqual(told, ["tvsched: " + w for w in warnings])
                    # A machine elsewhere reads the same days and writes the same bytes.
                    other, other_files, other_requested = self.run_night(night, moment, elsewhere)
                    self.assertEqual(other_requested, requested)
                    self.assertEqual(other_files, files)


def programmes_of(document):
    root = ElementTree.fromstring(document)
    return [(p.get("channel").split(".")[0], p) for p in root.iter("programme")]


if __name__ == "__main__":
    unittest.main()
