"""Channel sites as definition files: a site that only a file in the sites folder names, a file
that replaces a built-in site, a file that does not read, --sites and --try-site."""

import os
import re
import unittest

import harness

TODAY = "2010-03-05 09:30:00"
SAMPLE_SITES = os.path.join(harness.REPO, "samples", "sites")
BUILT_IN = os.path.join(harness.REPO, "sites")

NASHEKINO_REQUESTS = [
    "nashekino /efir/2010-03-05",
    "nashekino /filmy/moskva-slezam-ne-verit",
    "nashekino /filmy/ivan-vasilievich",
    "nashekino /filmy/nu-pogodi",
    "nashekino /filmy/sluzhebny-roman",
    "nashekino /filmy/ekipazh",
]

NASHEKINO_BLOCK = """
5 March 2010. (Анонс gmt+3) Наше кино
07:00 Москва слезам не верит
*** Мелодрама, 1979
*** Три подруги приезжают покорять Москву. Двадцать лет спустя у каждой своя судьба.
09:45 Иван Васильевич меняет профессию
*** Комедия, 1973
*** Изобретатель Шурик строит машину времени, и царь Иван Грозный оказывается в Москве.
11:30 Белое солнце пустыни
*** Истерн, 1969
13:10 Ну, погоди!
15:00 Служебный роман
*** Комедия, 1977
*** Скромный статистик Новосельцев ухаживает за строгой начальницей.
01:10 Экипаж
*** Фильм-катастрофа, 1979
*** Экипаж самолёта спасает пассажиров из горящего аэропорта. Первый советский фильм-катастрофа.
"""

NASHEKINO_TRIAL = """day page {NASHEKINO}/efir/2010-03-05
07:00 | Москва слезам не верит | {NASHEKINO}/filmy/moskva-slezam-ne-verit | Мелодрама, 1979 | \
Три подруги приезжают покорять Москву. Двадцать лет спустя у каждой своя судьба.
09:45 | Иван Васильевич меняет профессию | {NASHEKINO}/filmy/ivan-vasilievich | Комедия, 1973 | \
Изобретатель Шурик строит машину времени, и царь Иван Грозный оказывается в Москве.
11:30 | Белое солнце пустыни |  | Истерн, 1969
13:10 | Ну, погоди! | {NASHEKINO}/filmy/nu-pogodi
15:00 | Служебный роман | {NASHEKINO}/filmy/sluzhebny-roman | Комедия, 1977 | \
Скромный статистик Новосельцев ухаживает за строгой начальницей.
01:10 | Экипаж | {NASHEKINO}/filmy/ekipazh | Фильм-катастрофа, 1979 | \
Экипаж самолёта спасает пассажиров из горящего аэропорта. Первый советский фильм-катастрофа.
6 telecasts, 5 telecast pages read
landmark not found: no DIV class="opisanie" on 1 of 5 telecast pages (the first: \
{NASHEKINO}/filmy/nu-pogodi)
"""


def built_in(name):
    with open(os.path.join(BUILT_IN, name), encoding="utf-8") as f:
        return f.read()


class SiteDefinitionsTest(harness.Case):
    def generate(self, sites_dir=None, args=()):
        self.write("channels.ini", "days 1 announces +\n")
        settings = {"TVSCHED_SITES_DIR": sites_dir} if sites_dir else {}
        with harness.SampleSites() as sites:
            result = harness.run(self.workdir, harness.environment(sites.urls, today=TODAY,
                                                                   **settings), args)
            self.requests = sites.log()
            self.urls = sites.urls
        return result

    def test_a_site_that_only_its_definition_file_names(self):
        result = self.generate(SAMPLE_SITES, ["--xmltv", "guide.xml", "--html", "guide.html"])
        self.assertEqual(result.returncode, 3, result.stderr)
        lost, count = harness.losses(result.stderr, self.urls)
        self.assertEqual((lost, count), (list(harness.MISSING), 2))
        self.assertEqual([r for r in self.requests if r.startswith("nashekino ")],
                         NASHEKINO_REQUESTS)
        # Its block comes after the built-in sites' blocks, and its progress lines after theirs.
        schedule = self.read("schedule.new").decode("cp1251")
        self.assertTrue(schedule.endswith(NASHEKINO_BLOCK), schedule[-2000:])
        labels = re.findall(r"\r([^\r]+?) 5 March 2010:", result.stdout.decode("utf-8"))
        self.assertEqual(list(dict.fromkeys(labels))[-2:], ["First Channel", "Наше кино"])
        self.assertRegex(self.read("channels.ini").decode("cp1251"),
                         r"(?m)^3415 \+ \+  \+ \+E  Наше кино\r$")
        # Its notes join the operator's programmes of the same moments in both guides.
        guide = self.read("guide.xml").decode("utf-8")
        programme = re.search(r'<programme start="20100305070000 \+0300"[^>]*channel="3415[^"]*">'
                              r'.*?</programme>', guide, re.S).group(0)
        self.assertIn("\nТри подруги приезжают покорять Москву. Двадцать лет спустя у каждой своя "
                      "судьба.</desc>", programme)
        late = re.search(r'<programme start="20100306011000 \+0300"[^>]*channel="3415[^"]*">'
                         r'.*?</programme>', guide, re.S).group(0)
        self.assertIn("Первый советский фильм-катастрофа.", late)
        self.assertIn("Скромный статистик Новосельцев ухаживает за строгой начальницей.",
                      self.read("guide.html").decode("utf-8"))

    def test_without_the_folder_the_site_is_not_read(self):
        self.generate()
        self.assertEqual([r for r in self.requests if r.startswith("nashekino ")], [])
        self.assertNotIn("(Анонс gmt+3) Наше кино\n".encode("cp1251"), self.read("schedule.new"))

    def test_a_users_file_replaces_the_built_in_site_of_its_name(self):
        sites = os.path.join(self.workdir, "sites")
        os.mkdir(sites)
        # A mended file: the meta blocks are not read any more, and the description alone is told.
        mended = built_in("spti.toml")
        for old, new in (('[[day.rule]]\nelement = "DIV"\nclass = "program-meta"\n'
                          'await = ["meta"]\n\n', ''),
                         ('notes = ["description", "meta", "page"]', 'notes = ["description"]')):
            self.assertIn(old, mended)
            mended = mended.replace(old, new)
        with open(os.path.join(sites, "spti.toml"), "w", encoding="utf-8") as f:
            f.write(mended)
        # The pages that the built-in file read are in the cache: the mended file reads them
        # anew, where the stored telecast pages stand in for the site's.
        cache = os.path.join(self.workdir, "cache")
        with harness.SampleSites() as sample:
            for folder in (None, sites):
                self.write("channels.ini", "days 1 announces +\n")
                env = harness.environment(sample.urls, today=TODAY, TVSCHED_CACHE_DIR=cache,
                                          **({"TVSCHED_SITES_DIR": folder} if folder else {}))
                first = len(sample.log())
                harness.run(self.workdir, env)
                if not folder:
                    self.assertIn("*** Убийство в метро Нью-Йорка.",
                                  self.read("schedule.new").decode("cp1251"))
            asked = [r for r in sample.log()[first:] if r.startswith("axnscifi ")]
        self.assertEqual(asked, ["axnscifi /shows/schedule/ajax/03/%205/2010/1"])
        schedule = self.read("schedule.new").decode("cp1251")
        axn = schedule[schedule.index("(Анонс gmt+3) AXN SciFi\n"):
                       schedule.index("(Анонс gmt+3) SET\n")]
        self.assertEqual(axn.split("\n")[1:4],
                         ["06:00 Звёздные врата: SG-1",
                          "*** Команда SG-1 находит планету, где время течёт иначе.",
                          "07:40 Сверхъестественное"])
        # SET's site is read with the same file.
        self.assertIn("08:00 Закон и порядок\n*** Убийство в метро Нью-Йорка.\n09:00 Доктор Хаус\n"
                      "10:00 Дурнушка\n*** Бетти готовит первый выпуск журнала.\n", schedule)

        listed = harness.run(self.workdir, harness.environment(TVSCHED_SITES_DIR=sites),
                             ["--sites"])
        self.assertEqual(listed.returncode, 0, listed.stderr)
        self.assertEqual(listed.stdout.decode("utf-8").split("\n")[0],
                         "spti: Sony Pictures Television International, %s/spti.toml "
                         "(in place of the built-in one)" % sites)

    def test_a_definition_that_does_not_read_stops_the_run_before_any_page(self):
        sites = os.path.join(self.workdir, "sites")
        os.mkdir(sites)
        with open(os.path.join(SAMPLE_SITES, "nashekino.toml"), encoding="utf-8") as f:
            text = f.read()
        with open(os.path.join(sites, "nashekino.toml"), "w", encoding="utf-8") as f:
            f.write(text.replace('address = "/efir/{year}-{month:02}-{day:02}"',
                                 'address = "/efir/{year}-{mnth}"'))
        result = self.generate(sites)
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr.decode("utf-8"),
                         'tvsched: %s/nashekino.toml:13:11: "address" in day has an unknown field '
                         '"{mnth}"; the fields are {day}, {month}, {year} and {month_name}, and '
                         '{day:02} or {day:_2} for two digits with a zero or a blank (so '
                         '{month:02}, {month:_2})\n' % sites)
        self.assertEqual(self.requests, [])
        self.assertEqual(self.read("channels.ini"), b"days 1 announces +\n")
        self.assertFalse(os.path.exists(self.path("schedule.new")))

    def test_try_site_tells_a_day_page_whose_markup_inside_has_changed(self):
        # The listing's table is there, its cells are not what the definition reads.
        pages = os.path.join(self.workdir, "pages")
        os.mkdir(pages)
        with open(os.path.join(pages, "day.html"), "w", encoding="utf-8") as f:
            f.write('<table class="schedule"><tr><td class="start">06:00</td>'
                    '<td><div class="title">Stargate</div></td></tr></table>')
        with open(os.path.join(pages, "empty.html"), "w", encoding="utf-8") as f:
            f.write('<table class="schedule"><tr class="schedule-head"><th>Time</th></tr></table>')
        definition = os.path.join(BUILT_IN, "spti.toml")
        with harness.StaticSite(pages) as site:
            changed = harness.run(self.workdir, harness.environment(),
                                  ["--try-site", definition, site.url + "/day.html"])
            empty = harness.run(self.workdir, harness.environment(),
                                ["--try-site", definition, site.url + "/empty.html"])
        self.assertEqual(changed.returncode, 3, changed.stderr)
        self.assertEqual(changed.stdout.decode().replace(site.url, "{SITE}"),
                         "day page {SITE}/day.html\n"
                         "0 telecasts, 0 telecast pages read\n"
                         "the day page was not understood: it gave no telecast, and its landmark "
                         "holds TD elements\n")
        # A day with nothing on is understood.
        self.assertEqual(empty.returncode, 0, empty.stderr)
        self.assertEqual(empty.stdout.decode().replace(site.url, "{SITE}"),
                         "day page {SITE}/empty.html\n"
                         "0 telecasts, 0 telecast pages read\n"
                         "every landmark found\n")

    def test_sites_lists_the_definitions_in_use(self):
        env = harness.environment(TVSCHED_SITES_DIR=SAMPLE_SITES,
                                  TVSCHED_NASHEKINO_URL="http://127.0.0.1:8080/",
                                  TVSCHED_SET_URL="https://set.test")
        result = harness.run(self.workdir, env, ["--sites"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout.decode("utf-8"), """\
spti: Sony Pictures Television International, built in
  3460 AXN SciFi at http://www.axnscifi.ru (TVSCHED_AXNSCIFI_URL)
  33999 SET at https://set.test (TVSCHED_SET_URL)
universal: NBC Universal, built in
  3452 SyFy Universal at http://www.syfyuniversal.ru (TVSCHED_SYFY_URL)
  3451 Universal at http://www.universalchannel.ru (TVSCHED_UNIVERSAL_URL)
hallmark: Crown Media, built in
  3375 Hallmark at http://www.hallmarkchannel.ru (TVSCHED_HALLMARK_URL)
firstch: First Channel, built in
  3385 First Channel at http://www.1tv.ru (TVSCHED_FIRSTCH_URL)
nashekino: Наше кино, %s/nashekino.toml
  3415 Наше кино at http://127.0.0.1:8080 (TVSCHED_NASHEKINO_URL)
""" % SAMPLE_SITES)
        self.assertEqual(result.stderr, b"")

        env["TVSCHED_NASHEKINO_URL"] = "www.nashekino.ru"
        result = harness.run(self.workdir, env, ["--sites"])
        self.assertEqual(result.returncode, 2)
        self.assertEqual(result.stderr, b'tvsched: TVSCHED_NASHEKINO_URL must be "http://" or '
                         b'"https://" followed by a host and an optional port, not '
                         b'"www.nashekino.ru"\n')

    def test_try_site_reads_one_day_with_one_definition(self):
        definition = os.path.join(SAMPLE_SITES, "nashekino.toml")
        with harness.SampleSites() as sites:
            env = harness.environment(sites.urls, today=TODAY)
            base = sites.urls["TVSCHED_NASHEKINO_URL"]
            # The site's address and a day, or the day page itself.
            for args in ([base, "2010-03-05"], [base + "/efir/2010-03-05"], [base + "/"]):
                result = harness.run(self.workdir, env, ["--try-site", definition] + args)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(harness.with_site_names(result.stdout, sites.urls).decode(),
                                 NASHEKINO_TRIAL)
            # The day page of a built-in site read with the sample's definition: not one of
            # its landmarks.
            axn = sites.urls["TVSCHED_AXNSCIFI_URL"] + "/shows/schedule/ajax/03/%205/2010/1"
            result = harness.run(self.workdir, env, ["--try-site", definition, axn])
            self.assertEqual(result.returncode, 3, result.stderr)
            self.assertEqual(harness.with_site_names(result.stdout, sites.urls).decode(),
                             "day page {AXNSCIFI}/shows/schedule/ajax/03/%205/2010/1\n"
                             "0 telecasts, 0 telecast pages read\n"
                             'landmark not found: no SECTION class="efir" on the day page\n'
                             "the day page was not understood\n")
            result = harness.run(self.workdir, env,
                                 ["--try-site", definition, base, "5 March 2010"])
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr,
                             b'tvsched: --try-site reads a date as YYYY-MM-DD, not "5 March 2010"\n')
            missing = os.path.join(self.workdir, "none.toml")
            result = harness.run(self.workdir, env, ["--try-site", missing, base])
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr.decode(),
                             "tvsched: cannot read %s: No such file or directory\n" % missing)
            self.assertEqual([r for r in sites.log() if not r.startswith("nashekino ")],
                             ["axnscifi /shows/schedule/ajax/03/%205/2010/1"])


if __name__ == "__main__":
    unittest.main()
