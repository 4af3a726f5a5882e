#!/usr/bin/python3
"""Sample copies of the NTV+ site and of seven channel sites, for tests,
demos and benchmarks.

Every site is served by its own HTTP/1.1 server on 127.0.0.1 (a free port
each), so that each base address is just scheme, host and port:

    python3 samples/server.py [--delay-ms N] [--jitter-ms N] [--log FILE] [--channels N]
                              [--change PERCENT [--seed N]]

prints one "TVSCHED_<SITE>_URL=http://127.0.0.1:PORT" line per site, then
"READY", and serves until SIGTERM or SIGINT.  The pages are hand-made
templates under this directory; day pages answer for any valid date.
See README.md for the sites and their URL patterns.

The module can also be used in-process:

    servers = SampleServers(log_path=..., delay_ms=0, channels=None)
    urls = servers.start()      # {"operator": "http://127.0.0.1:PORT", ...}
    ...
    servers.stop()
"""

import argparse
import datetime
import html
import http.server
import os
import random
import re
import signal
import sys
import threading
import time
import urllib.parse

ROOT = os.path.dirname(os.path.abspath(__file__))

# Sites in the order of the printed lines: (site name, variable name).
SITES = [
    ("operator", "TVSCHED_OPERATOR_URL"),
    ("axnscifi", "TVSCHED_AXNSCIFI_URL"),
    ("set", "TVSCHED_SET_URL"),
    ("syfy", "TVSCHED_SYFY_URL"),
    ("universal", "TVSCHED_UNIVERSAL_URL"),
    ("hallmark", "TVSCHED_HALLMARK_URL"),
    ("firstch", "TVSCHED_FIRSTCH_URL"),
    ("nashekino", "TVSCHED_NASHEKINO_URL"),
]

MONTHS_EN = ["January", "February", "March", "April", "May", "June", "July",
             "August", "September", "October", "November", "December"]
MONTHS_RU = ["января", "февраля", "марта", "апреля", "мая", "июня", "июля",
             "августа", "сентября", "октября", "ноября", "декабря"]
WEEKDAYS_RU = ["пн", "вт", "ср", "чт", "пт", "сб", "вс"]

# Number fields of the date texts in the addresses, as the program writes
# them: two digits with a zero ("%02u"), right-aligned in two columns with
# a blank ("%2u"), or as many digits as needed ("%u").
ZERO2 = r"(0[1-9]|[1-9][0-9])"
BLANK2 = r"( [1-9]|[1-9][0-9])"
PLAIN = r"([1-9][0-9]*)"
YEAR = r"([0-9]{4})"

OPERATOR_DAY = re.compile(ZERO2 + r"\." + BLANK2 + r"\." + YEAR + r"\Z")
SPTI_DAY = re.compile(r"/shows/schedule/ajax/" + ZERO2 + "/" + BLANK2 + "/"
                      + YEAR + r"/1\Z")
UNIVERSAL_DAY = re.compile(r"/schedule/year/" + YEAR + "/month/" + BLANK2
                           + "/day/" + PLAIN + r"\Z")
HALLMARK_DAY = re.compile(BLANK2 + "-(" + "|".join(MONTHS_EN) + ")-" + YEAR
                          + r"\Z")
FIRSTCH_DAY = re.compile(PLAIN + r"\." + BLANK2 + r"\." + YEAR + r"\Z")
NASHEKINO_DAY = re.compile(r"/efir/" + YEAR + "-" + ZERO2 + "-" + ZERO2 + r"\Z")

SLUG = r"([a-z0-9][a-z0-9-]*)"

# The body starts with a paragraph and holds no block that any reader
# looks for, so a missing page yields nothing in every reader.
NOT_FOUND = ("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n"
             "<title>404 Not Found</title>\n</head>\n<body>\n"
             "<p><b>404 Not Found</b></p>\n"
             "<p>The requested page was not found on this server.</p>\n"
             "</body>\n</html>\n")


def changed_page(page):
    """A page as it is after a change: a generated day gets other descriptions, a generated
    announce another brief; any other page other bytes that no reader reads."""
    if '<div class="program">' in page:
        return page.replace("<p>Выпуск ", "<p>Повтор. Выпуск ")
    if "Подробности о программе появятся позже." in page:
        return page.replace("Подробности о программе появятся позже.",
                            "Программа обновлена.")
    return page.replace("</body>", "<!-- changed -->\n</body>", 1)


def make_date(year, month, day):
    """A datetime.date from address fields (texts that may hold a blank),
    or None when they name no calendar day."""
    try:
        return datetime.date(int(year), int(month), int(day))
    except ValueError:
        return None


def fill(template, values):
    """Replace each {{KEY}} of the template by its value."""
    for key, value in values.items():
        template = template.replace("{{" + key + "}}", value)
    return template


def read_text(*parts):
    path = os.path.join(ROOT, *parts)
    if not os.path.isfile(path):
        return None
    with open(path, encoding="utf-8") as f:
        return f.read()


def date_values(date):
    """Template values that every day page may use."""
    return {
        "DATE": date.strftime("%d.%m.%Y"),
        "DATE_RU": "%d %s %d" % (date.day, MONTHS_RU[date.month - 1],
                                 date.year),
        "DATE_EN": "%d %s %d" % (date.day, MONTHS_EN[date.month - 1],
                                 date.year),
        "WEEKDAY_RU": WEEKDAYS_RU[date.weekday()],
    }


class Catalog:
    """What the sites serve: the hand-made pages, plus the generated
    channels and days of the benchmark mode (channels is not None)."""

    # Titles for the generated benchmark days.
    BENCH_TITLES = [
        "Новости", "Х/ф «Дорога домой»", "Сериал «Гавань»",
        "Documentary: Deep Ocean", "Утренний эфир", "Спорт & здоровье",
        "Мультфильмы", "Кулинарная студия", "Путешествия", "Х/ф «Ветер»",
        "Ток-шоу \"Мнение\"", "Music Hour", "Сериал «Следствие»",
        "Прогноз погоды", "Наука 2.0", "Вечерний концерт",
    ]

    def __init__(self, channels=None):
        self.channels = self._selector_channels()
        self.bench = channels is not None
        if self.bench:
            site_ids = ["3460", "33999", "3452", "3451", "3375", "3385"]
            bench = [(cid, self.channels[cid]) for cid in site_ids]
            number = 1
            while len(bench) < channels:
                cid = str(20000 + number)
                name = ("Тестовый канал %d" % number if number % 2
                        else "Bench Channel %d" % number)
                bench.append((cid, name))
                number += 1
            self.channels = dict(bench)
            self.bench_order = [cid for cid, _ in bench]

    @staticmethod
    def _selector_channels():
        page = read_text("operator", "selector.html")
        select = re.search(r'<select name="channel"[^>]*>(.*?)</select>',
                           page, re.S).group(1)
        return {cid: html.unescape(name) for cid, name in
                re.findall(r'<option value="([^"]*)">([^<]*)</option>',
                           select)}

    # Operator site

    def selector(self, today):
        page = read_text("operator", "selector.html")
        days = []
        for i in range(7):
            day = today + datetime.timedelta(days=i)
            value = "%02u.%2u.%u" % (day.day, day.month, day.year)
            days.append('<option value="%s">%s, %d %s</option>' % (
                value, WEEKDAYS_RU[day.weekday()], day.day,
                MONTHS_RU[day.month - 1]))
        page = fill(page, {"DAY_OPTIONS": "\n".join(days)})
        if self.bench:
            options = "\n".join(
                '<option value="%s">%s</option>' % (cid, html.escape(
                    self.channels[cid], quote=False))
                for cid in self.bench_order)
            page = re.sub(r'(<select name="channel"[^>]*>\n).*?(</select>)',
                          lambda m: m.group(1) + options + "\n" + m.group(2),
                          page, count=1, flags=re.S)
        return page

    def schedule(self, cid, date):
        name = self.channels.get(cid)
        if name is None:
            return None
        values = date_values(date)
        values.update({"CHANNEL_ID": cid,
                       "CHANNEL_NAME": html.escape(name, quote=False)})
        if self.bench:
            values["PROGRAMS"] = self._bench_programs(cid, date)
            return fill(read_text("operator", "bench", "schedule.html"),
                        values)
        page = read_text("operator", "schedule-%s.html" % cid)
        if page is None:
            page = read_text("operator", "schedule.html")
        return fill(page, values)

    def _bench_programs(self, cid, date):
        count = 30 + int(cid) % 11
        step = (23 * 60) // count
        rows = []
        for i in range(count):
            minutes = 6 * 60 + i * step
            time_text = "%02d:%02d" % (minutes // 60 % 24, minutes % 60)
            title = self.BENCH_TITLES[(i + int(cid)) % len(
                self.BENCH_TITLES)]
            link = "/tv/announce/b%s-%s-%d.xl" % (
                cid, date.strftime("%Y%m%d"), i + 1)
            program = ('<div class="program"><div class="time">%s</div>'
                       '<div class="content"><a href="%s">%s</a>'
                       '<p>Выпуск %d</p></div></div>' % (
                           time_text, link, html.escape(title, quote=False),
                           i + 1))
            rows.append(program)
        blocks = []
        for start in range(0, count - 1, 2):
            blocks.append('<div class="row2">\n%s\n</div>' % "\n".join(
                rows[start:start + 2]))
        if count % 2:
            blocks.append('<div class="row2 lastrow">\n%s\n</div>'
                          % rows[-1])
        else:
            blocks[-1] = blocks[-1].replace('"row2"', '"row2 lastrow"', 1)
        return "\n".join(blocks)

    def announce(self, name):
        if self.bench:
            m = re.match(r"b([0-9]+)-([0-9]{8})-([0-9]+)\Z", name)
            if m and m.group(1) in self.channels:
                cid, day, number = m.groups()
                title = self.BENCH_TITLES[(int(number) - 1 + int(cid)) % len(
                    self.BENCH_TITLES)]
                return fill(read_text("operator", "bench", "announce.html"), {
                    "TITLE": html.escape(title, quote=False),
                    "CHANNEL_NAME": html.escape(self.channels[cid],
                                                quote=False),
                    "NUMBER": number,
                    "YEAR": str(1990 + int(number) % 20),
                    "DAY": "%s.%s.%s" % (day[6:], day[4:6], day[:4]),
                })
        if not re.match(r"[0-9]+\Z", name):
            return None
        return read_text("operator", "announce", name + ".html")


class SiteHandler(http.server.BaseHTTPRequestHandler):
    """Answers the requests of one site; subclasses set site and app."""

    protocol_version = "HTTP/1.1"
    server_version = "SampleSite/1.0"
    # Headers and body go out in two writes; without TCP_NODELAY the body of every answer on a
    # kept-alive connection waits for the client's delayed acknowledgement (about 40 ms).
    disable_nagle_algorithm = True
    site = None
    app = None

    def log_message(self, format, *args):
        pass

    def parse_request(self):
        self.arrived = time.monotonic()
        return super().parse_request()

    def do_HEAD(self):
        self.answer(head=True)

    def do_GET(self):
        self.answer(head=False)

    def answer(self, head):
        # The answer is sent the delay after the request came; the page is made meanwhile, so
        # that making it does not add to the delay.
        due = self.arrived
        self.app.log_request_line(self.site, self.path)
        delay = self.app.delay_ms
        if self.app.jitter_ms:
            delay += self.app.random.uniform(0, self.app.jitter_ms)
        due += delay / 1000.0
        try:
            page = self.app.page(self.site, self.path, self.host_base())
        except Exception:
            page = None
        status = 200
        if page is None:
            status, page = 404, NOT_FOUND
        body = page.encode("utf-8")
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if not head:
            self.wfile.write(body)

    def host_base(self):
        host = self.headers.get("Host")
        if not host:
            host = "%s:%d" % self.server.server_address[:2]
        return "http://" + host


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True
    # Every job of a run connects at once; the default backlog of 5 drops the connections beyond
    # it, and each of those waits a second for its SYN to be sent again.
    request_queue_size = 64

    def handle_error(self, request, client_address):
        pass


class SampleServers:
    """The eight sample sites, each on its own port of 127.0.0.1."""

    def __init__(self, delay_ms=0, log_path=None, channels=None, jitter_ms=0,
                 change_percent=0, seed=0):
        self.delay_ms = delay_ms
        self.change_percent = change_percent
        self.seed = seed
        self.changed = False
        self.among = None
        self.jitter_ms = jitter_ms
        self.random = random.Random(jitter_ms)
        self.catalog = Catalog(channels)
        self.log_lock = threading.Lock()
        self.log_file = (open(log_path, "a", encoding="utf-8")
                         if log_path else None)
        self.servers = []
        self.threads = []
        self.urls = {}

    def start(self):
        for site, _ in SITES:
            handler = type("Handler_" + site, (SiteHandler,),
                           {"site": site, "app": self})
            server = QuietServer(("127.0.0.1", 0), handler)
            thread = threading.Thread(target=server.serve_forever,
                                      args=(0.1,), name="site-" + site,
                                      daemon=True)
            thread.start()
            self.servers.append(server)
            self.threads.append(thread)
            self.urls[site] = "http://127.0.0.1:%d" % server.server_address[1]
        return dict(self.urls)

    def stop(self):
        stoppers = [threading.Thread(target=server.shutdown)
                    for server in self.servers]
        for stopper in stoppers:
            stopper.start()
        for stopper in stoppers:
            stopper.join()
        for server in self.servers:
            server.server_close()
        for thread in self.threads:
            thread.join()
        self.servers, self.threads = [], []
        if self.log_file:
            self.log_file.close()
            self.log_file = None

    def log_request_line(self, site, path):
        if self.log_file:
            with self.log_lock:
                self.log_file.write("%s %s\n" % (site, path))
                self.log_file.flush()

    def change(self, among=None):
        """From now on, the share of pages that change_percent names (the seed picks which)
        answer with other content; with `among`, only of the pages for which
        among(site, target) is true."""
        self.among = among
        self.changed = True

    def changes(self, site, target):
        if not self.changed or self.change_percent <= 0:
            return False
        if self.among and not self.among(site, target):
            return False
        pick = random.Random("%d %s %s" % (self.seed, site, target))
        return pick.random() * 100 < self.change_percent

    def page(self, site, target, base):
        page = self.site_page(site, target, base)
        if page is not None and self.changes(site, target):
            page = changed_page(page)
        return page

    # Routing: each returns the page text, or None for a 404.

    def site_page(self, site, target, base):
        split = urllib.parse.urlsplit(target)
        path = urllib.parse.unquote(split.path)
        query = dict(urllib.parse.parse_qsl(split.query,
                                            keep_blank_values=True))
        if site == "operator":
            return self.operator_page(path, query)
        if site in ("axnscifi", "set"):
            return self.spti_page(site, path, split.query)
        if site in ("syfy", "universal"):
            return self.universal_page(site, path, split.query)
        if site == "hallmark":
            return self.hallmark_page(path, query)
        if site == "firstch":
            return self.firstch_page(path, query, base)
        if site == "nashekino":
            return self.nashekino_page(path, split.query)
        return None

    def operator_page(self, path, query):
        if path == "/tv/lite.xl":
            if "channel" not in query:
                return self.catalog.selector(datetime.date.today())
            m = OPERATOR_DAY.match(query.get("day", ""))
            date = m and make_date(m.group(3), m.group(2), m.group(1))
            if not date:
                return None
            return self.catalog.schedule(query["channel"], date)
        m = re.match(r"/tv/announce/([A-Za-z0-9-]+)\.xl\Z", path)
        if m:
            return self.catalog.announce(m.group(1))
        return None

    def spti_page(self, site, path, query):
        m = SPTI_DAY.match(path)
        if m and not query:
            date = make_date(m.group(3), m.group(1), m.group(2))
            if date:
                return fill(read_text(site, "day.html"), date_values(date))
            return None
        m = re.match(r"/shows/" + SLUG + r"/\Z", path)
        if m and not query:
            return read_text(site, "shows", m.group(1) + ".html")
        return None

    def universal_page(self, site, path, query):
        m = UNIVERSAL_DAY.match(path)
        if m and not query:
            date = make_date(m.group(1), m.group(2), m.group(3))
            if date:
                return fill(read_text(site, "day.html"), date_values(date))
            return None
        m = re.match(r"/programmes/" + SLUG + r"\Z", path)
        if m and not query:
            return read_text(site, "programmes", m.group(1) + ".html")
        return None

    def hallmark_page(self, path, query):
        if path == "/listings_by_day.aspx":
            m = HALLMARK_DAY.match(query.get("Day", ""))
            date = m and make_date(m.group(3),
                                   MONTHS_EN.index(m.group(2)) + 1,
                                   m.group(1))
            if date:
                return fill(read_text("hallmark", "day.html"),
                            date_values(date))
            return None
        if path == "/program.aspx":
            number = query.get("id", "")
            if re.match(r"[0-9]+\Z", number):
                return read_text("hallmark", "program-%s.html" % number)
        return None

    def firstch_page(self, path, query, base):
        if path == "/owa/win/one_wap.shed":
            m = FIRSTCH_DAY.match(query.get("p_date", ""))
            date = m and make_date(m.group(3), m.group(2), m.group(1))
            if date and query.get("inzone") == "0":
                values = date_values(date)
                values["BASE"] = html.escape(base)
                values["P_DATE"] = urllib.parse.quote(
                    "%u.%2u.%u" % (date.day, date.month, date.year))
                return fill(read_text("firstch", "day.html"), values)
            return None
        if path == "/owa/win/one_wap.prog":
            number = query.get("id", "")
            if re.match(r"[0-9]+\Z", number):
                page = read_text("firstch", "prog-%s.html" % number)
                if page is not None:
                    return fill(page, {"BASE": html.escape(base)})
        return None


    def nashekino_page(self, path, query):
        m = NASHEKINO_DAY.match(path)
        if m and not query:
            date = make_date(m.group(1), m.group(2), m.group(3))
            if date:
                return fill(read_text("nashekino", "day.html"), date_values(date))
            return None
        m = re.match(r"/filmy/" + SLUG + r"\Z", path)
        if m and not query:
            return read_text("nashekino", "filmy", m.group(1) + ".html")
        return None


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Serve the sample NTV+ and channel sites on 127.0.0.1.")
    parser.add_argument("--delay-ms", type=int, default=0, metavar="N",
                        help="sleep N milliseconds before each response")
    parser.add_argument("--jitter-ms", type=int, default=0, metavar="N",
                        help="and a random further 0 to N milliseconds, so "
                        "that answers come out of order")
    parser.add_argument("--log", metavar="FILE",
                        help='append "SITE PATH" per request to FILE')
    parser.add_argument("--channels", type=int, metavar="N",
                        help="offer N channels (at least the six with "
                        "channel sites), each with a generated full day")
    parser.add_argument("--change", type=float, default=0, metavar="PERCENT",
                        help="on SIGUSR1, change this share of the pages "
                        "(and print CHANGED)")
    parser.add_argument("--seed", type=int, default=0, metavar="N",
                        help="which pages --change changes")
    args = parser.parse_args(argv)

    servers = SampleServers(delay_ms=max(args.delay_ms, 0),
                            log_path=args.log, channels=args.channels,
                            jitter_ms=max(args.jitter_ms, 0),
                            change_percent=args.change, seed=args.seed)
    stop = threading.Event()

    def on_signal(signum, frame):
        stop.set()

    def on_change(signum, frame):
        servers.change()
        print("CHANGED", flush=True)

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    signal.signal(signal.SIGUSR1, on_change)
    urls = servers.start()
    for site, variable in SITES:
        print("%s=%s" % (variable, urls[site]))
    print("READY", flush=True)
    while not stop.wait(3600):
        pass
    servers.stop()
    return 0


if __name__ == "__main__":
    sys.exit(main())
