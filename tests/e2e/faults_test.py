"""Runs against sites that misbehave: every fault of fault_server.py on chosen pages of a
one-day run. For each case every other page must still be read, schedule.new, channels.ini and
the console must be what the sound behaviour gives (the same as a run with the page answered
well, or with the page missing, or with the page as it arrived), each page that did not come
must be named on stderr with why, the status must say whether one did not, and no request may
go anywhere it must not."""

import collections
import os
import re
import resource
import subprocess
import time
import unittest

import harness
from fault_server import (AnsweringProxy, BlackHole, ClosedPort, Cut, Empty, Endless, FaultSites,
                          Gzip, GzipBomb, HeaderDrip, InCharset, NotFound, RecordingProxy, Redirect, Restart,
                          Stall, Status, Transform, Trap, Trickle, WholeThenSilent, day,
                          firstch_day_target, hallmark_day_target, insert_before, replace,
                          schedule_target, spti_day_target, universal_day_target)

DAY = day(harness.TODAY, 0)
CHANNELS = ("3375", "3385", "33999", "3415", "3451", "3452", "3460")
SCHEDULE = schedule_target("3460", DAY)
SELECTOR = "/tv/lite.xl"
PASSWD = b"root:x:0:0"

Outcome = collections.namedtuple(
    "Outcome", "status stdout stderr schedule ini requests hosts proxied trapped lost")


def channels_ini(on):
    """A one-day run of the channels in `on` only."""
    return ("days 1 announces +\r\n"
            + "".join("%s - +\r\n" % c for c in CHANNELS if c not in on)).encode()


def announce(number):
    return "/tv/announce/%d.xl" % number


def relink(pattern, hrefs):
    """Replaces the hrefs that match `pattern` (bytes, a regular expression), in page order,
    by `hrefs` (the rest stay)."""
    def change(page):
        links = iter(hrefs)

        def one(match):
            href = next(links, None)
            return match.group(0) if href is None else b'href="' + href + b'"'
        changed, count = re.subn(b'href="' + pattern + b'"', one, page)
        if count < len(hrefs):
            raise ValueError("only %d links match %r" % (count, pattern))
        return changed
    return change


def as_browser_reads(change):
    """The page that `change` makes, as a browser reads it: each invalid UTF-8 sequence one
    U+FFFD, and NUL bytes in text dropped."""
    return lambda page: change(page).decode("utf-8", "replace").replace("\0", "").encode()


JUNK = b"A\xff\xfeB\x00C\xc3(D\xed\xa0\x80E\xf4\x90\x80\x80F\xc0\xafG\x00"
BIG_TEXT = "Ж" * (5 << 19)  # 5 MB of UTF-8
SG1_DESCRIPTION = "Команда SG-1 находит планету, где время течёт иначе."
HOSTILE = [b"@evil.host/x", b".evil.host/x", b"//evil.host/x", b"javascript:x",
           b"?@evil.host/x", b"http://evil.host/x", b"/x&#13;&#10;Host: evil.host"]
HOSTILE_6 = HOSTILE[:6]  # for a page of six links, with the last one among the short ones
SHORT = [b"x", b"/", b"?", b"a:b", b"#", b"ab:/x"]
# What the hostile links give on the site itself: they never leave it.
ON_THE_SITE = {"//evil.host/x", "/?@evil.host/x", "/evil.host/x", "/x%0D%0AHost:%20evil.host"}


def attributes(count):
    return b" ".join(b'a%d="%d"' % (i, i) for i in range(count))


# A case: which channels are on; the faults, as (site, target, fault, times) with times None
# for good, or a function of the trap's port giving them; the reference run's faults (None: the
# run without faults); the number of requests each named target must get; the targets a run
# may ask for beyond the reference's, and those of the reference it need not ask for; settings;
# whether the console must match; a change of the reference's schedule.new; and the pages the
# run loses beyond the reference's, with why, as {(site, target): reason} (the reference's own
# reason for a page it loses too is replaced).
Case = collections.namedtuple(
    "Case", "name on faults reference counts extra skipped settings stdout expected lost",
    defaults=(None, {}, (), (), {}, True, None, {}))

RETRIED = [
    Case("an empty body, then the page", {"3460"},
         [("operator", SELECTOR, Empty(), 1), ("operator", SCHEDULE, Empty(), 2),
          ("axnscifi", "/shows/supernatural/", Empty(), 1)],
         counts={("operator", SELECTOR): 2, ("operator", SCHEDULE): 3,
                 ("axnscifi", "/shows/supernatural/"): 2}),
    Case("server errors, then the page", {"3460"},
         [("operator", announce(1001), Status(500), 2),
          ("axnscifi", spti_day_target(DAY), Status(503), 3)],
         counts={("operator", announce(1001)): 3, ("axnscifi", spti_day_target(DAY)): 4}),
    Case("a connection closed before the body", {"3460"},
         [("operator", announce(1003), Cut(0), 1)],
         counts={("operator", announce(1003)): 2}),
    # Only the stall timeout can end these transfers before the test gives up on the run.
    Case("a stall before the answer and one in the body", {"3460"},
         [("operator", announce(1002), Stall(seconds=3600), 1),
          ("axnscifi", "/shows/doctor-who/", Stall(after=300, seconds=3600), 1)],
         counts={("operator", announce(1002)): 2, ("axnscifi", "/shows/doctor-who/"): 2},
         settings={"TVSCHED_TRANSFER_TIMEOUT": 100000}),
    Case("a byte at a time for longer than a transfer may take", {"3460"},
         [("operator", announce(1004), Trickle(), 2)],
         counts={("operator", announce(1004)): 3}, settings={"TVSCHED_TRANSFER_TIMEOUT": 3}),
    Case("a body that has come while the connection stays open", {"3460"},
         [("operator", SCHEDULE, WholeThenSilent(), 1),
          ("axnscifi", "/shows/doctor-who/", WholeThenSilent(), 1)],
         counts={("operator", SCHEDULE): 1, ("axnscifi", "/shows/doctor-who/"): 1}),
    Case("gzip", {"3460"},
         [("operator", SCHEDULE, Gzip(), None), ("axnscifi", spti_day_target(DAY), Gzip(), None)],
         counts={("operator", SCHEDULE): 1}),
    Case("CP1251 declared in the header and in a meta tag", {"3460"},
         [("operator", SCHEDULE, InCharset("windows-1251", "header"), None),
          ("operator", announce(1001), InCharset("windows-1251", "meta"), None),
          ("axnscifi", "/shows/doctor-who/", InCharset("cp1251", "meta"), None)],
         counts={("operator", SCHEDULE): 1}),
    Case("429 with Retry-After, then the page", {"3460"},
         [("operator", announce(1002), Status(429, headers=[("Retry-After", "1")]), 1)],
         counts={("operator", announce(1002)): 2}),
    Case("a redirect within the site", {"3460"},
         [("operator", announce(1001), Redirect(announce(1001) + "?moved"), 1)],
         counts={("operator", announce(1001)): 1, ("operator", announce(1001) + "?moved"): 1},
         extra={("operator", announce(1001) + "?moved")}),
    Case("header lines one at a time, until the page's time runs out", {"3460"},
         [("operator", announce(1004), HeaderDrip(interval=0.3), None)],
         [("operator", announce(1004), NotFound(), None)],
         counts={("operator", announce(1004)): 3},
         settings={"TVSCHED_TRANSFER_TIMEOUT": 2, "TVSCHED_PAGE_TIMEOUT": 5},
         lost={("operator", announce(1004)): "no page within 5 s (3 tries)"}),
]

NO_PAGE = [
    Case("an empty body for ever", {"3460"},
         [("operator", announce(1001), Empty(), None)],
         [("operator", announce(1001), NotFound(), None)],
         counts={("operator", announce(1001)): 30},
         lost={("operator", announce(1001)): "an empty answer (30 tries)"}),
    # 3415's day comes: a run that reads none of the operator's day pages leaves its files.
    Case("a server error for ever", {"3460", "3415"},
         [("axnscifi", "/shows/babylon-5/", Status(503), None),
          ("operator", SCHEDULE, Status(500), None)],
         [("axnscifi", "/shows/babylon-5/", NotFound(), None),
          ("operator", SCHEDULE, NotFound(), None)],
         counts={("axnscifi", "/shows/babylon-5/"): 30, ("operator", SCHEDULE): 30},
         lost={("axnscifi", "/shows/babylon-5/"): "HTTP status 503 (30 tries)",
               ("operator", SCHEDULE): "HTTP status 500 (30 tries)"}),
    Case("a 404 answer, whose body is no page", {"3460"},
         [("operator", announce(1001), Status(404), None),
          ("axnscifi", spti_day_target(DAY), Status(404), None)],
         [("operator", announce(1001), NotFound(), None),
          ("axnscifi", spti_day_target(DAY), NotFound(), None)],
         counts={("operator", announce(1001)): 1, ("axnscifi", spti_day_target(DAY)): 1}),
    Case("other answers that would come again as they are", {"3460"},
         [("operator", announce(1001), Status(403), None),
          ("operator", announce(1002), Status(407), None),
          ("operator", announce(1003), Status(410), None)],
         [(site, target, NotFound(), None) for site, target in [
             ("operator", announce(1001)), ("operator", announce(1002)),
             ("operator", announce(1003))]],
         counts={("operator", announce(n)): 1 for n in (1001, 1002, 1003)},
         lost={("operator", announce(1001)): "HTTP status 403",
               ("operator", announce(1002)): "HTTP status 407",
               ("operator", announce(1003)): "HTTP status 410"}),
    Case("a redirect loop", {"3460"},
         [("operator", announce(1003), Redirect(), None)],
         [("operator", announce(1003), NotFound(), None)],
         counts={("operator", announce(1003)): 11},
         lost={("operator", announce(1003)): "more than 10 redirects"}),
    Case("a page without end", {"3460", "3415"},
         [("operator", SCHEDULE, Endless(b"</body>", b"<div>" + b"x" * 65536), None)],
         [("operator", SCHEDULE, NotFound(), None)],
         counts={("operator", SCHEDULE): 1},
         lost={("operator", SCHEDULE): "larger than 64 MiB"}),
    Case("redirects to a file and to schemes other than http", {"3460"},
         lambda trap: [
             ("operator", announce(1001), Redirect("file:///etc/passwd"), None),
             ("operator", announce(1002), Redirect("ftp://127.0.0.1:%d/x" % trap), None),
             ("operator", announce(1003), Redirect("gopher://127.0.0.1:%d/x" % trap), None),
             ("operator", announce(1004), Redirect("dict://127.0.0.1:%d/x" % trap), None),
             ("operator", announce(1005), Redirect("telnet://127.0.0.1:%d" % trap), None),
             ("axnscifi", "/shows/stargate-sg1/", Redirect("FILE:/etc/passwd"), None),
             ("axnscifi", "/shows/supernatural/", Redirect("tftp://127.0.0.1:%d/x" % trap),
              None),
             ("axnscifi", "/shows/doctor-who/", Redirect("ldap://127.0.0.1:%d/" % trap), None)],
         [(site, target, NotFound(), None) for site, target in [
             ("operator", announce(1001)), ("operator", announce(1002)),
             ("operator", announce(1003)), ("operator", announce(1004)),
             ("operator", announce(1005)), ("axnscifi", "/shows/stargate-sg1/"),
             ("axnscifi", "/shows/supernatural/"), ("axnscifi", "/shows/doctor-who/")]],
         counts={("operator", announce(1001)): 1, ("axnscifi", "/shows/doctor-who/"): 1},
         lost={target: "a redirect to %s, which is not an http or https address" % location
               for target, location in [
                   (("operator", announce(1001)), "file:///etc/passwd"),
                   (("operator", announce(1002)), "ftp://127.0.0.1:{TRAP}/x"),
                   (("operator", announce(1003)), "gopher://127.0.0.1:{TRAP}/x"),
                   (("operator", announce(1004)), "dict://127.0.0.1:{TRAP}/x"),
                   (("operator", announce(1005)), "telnet://127.0.0.1:{TRAP}/"),
                   (("axnscifi", "/shows/stargate-sg1/"), "file:///etc/passwd"),
                   (("axnscifi", "/shows/supernatural/"), "tftp://127.0.0.1:{TRAP}/x"),
                   (("axnscifi", "/shows/doctor-who/"), "ldap://127.0.0.1:{TRAP}/")]}),
]

AS_IT_ARRIVED = [
    Case("a connection closed in the middle of the body", {"3460"},
         [("operator", SCHEDULE, Cut(b'<div class="row2 lastrow">'), 1),
          ("operator", announce(1004), Cut(b"</ul>"), None)],
         [("operator", SCHEDULE, Transform(lambda p: p[:p.index(b'<div class="row2 lastrow">')]),
           None),
          ("operator", announce(1004), Transform(lambda p: p[:p.index(b"</ul>")]), None)],
         counts={("operator", SCHEDULE): 1, ("operator", announce(1004)): 1}),
    Case("invalid UTF-8 and NUL bytes", {"3460", "3385"},
         [("operator", SCHEDULE, Transform(replace("Сверхъестественное".encode(), JUNK)), None),
          ("axnscifi", "/shows/doctor-who/", Transform(insert_before("Доктор".encode(), JUNK)),
           None),
          ("firstch", "/owa/win/one_wap.prog?id=1",
           Transform(insert_before(b"<br>", JUNK * 3)), None)],
         [("operator", SCHEDULE, Transform(as_browser_reads(
             replace("Сверхъестественное".encode(), JUNK))), None),
          ("axnscifi", "/shows/doctor-who/", Transform(as_browser_reads(
              insert_before("Доктор".encode(), JUNK))), None),
          ("firstch", "/owa/win/one_wap.prog?id=1", Transform(as_browser_reads(
              insert_before(b"<br>", JUNK * 3))), None)]),
]

HOSTILE_PAGES = [
    Case("10 MB pages", {"3460"},
         [("operator", SCHEDULE,
           Transform(insert_before(b"</body>", b"<div>" + b"x" * (10 << 20) + b"</div>")), None),
          ("axnscifi", spti_day_target(DAY),
           Transform(insert_before(b"</body>", b"<p>" + b"<b>y</b>" * (10 << 17))), None)]),
    Case("pages nested 1,000,000 levels deep", {"3460"},
         [("operator", SCHEDULE, Transform(insert_before(
             b'<div id="tvguide">', b"<div>" * 1000000 + b"</div>" * 1000000)), None),
          ("operator", announce(1001), Transform(insert_before(b"</body>", b"<b>" * 1000000)),
           None),
          ("axnscifi", spti_day_target(DAY), Transform(insert_before(
              b"</body>", b"<table><tr><td>" * 1000000)), None),
          ("axnscifi", "/shows/doctor-who/", Transform(insert_before(
              b"</body>", b"<svg>" + b"<g>" * 1000000)), None)]),
    Case("formatting elements left open, 50,000 of them", {"3460"},
         [("operator", SCHEDULE, Transform(insert_before(b"</body>", b"".join(
             b"<p><b id=%d><i id=%d>x" % (i, i) for i in range(50000)))), None)]),
    Case("blocks left open by formatting elements, 50,000 of them", {"3460"},
         [("operator", SCHEDULE, Transform(insert_before(
             b"</body>", b"<a><b><div>x</a>" * 50000)), None),
          ("operator", announce(1001), Transform(insert_before(
              b"</body>", b"<a href=1><div>x<span><p>y</span>" * 50000)), None)]),
    Case("an element with 100,000 attributes", {"3460"},
         [("operator", SCHEDULE, Transform(replace(
             b'<div id="tvguide">', b'<div id="tvguide" ' + attributes(100000) + b">")), None),
          ("axnscifi", spti_day_target(DAY), Transform(insert_before(
              b'<td class="time">', b"<span " + attributes(100000) + b"></span>")), None)]),
    # Cut to the 64 KB that a text keeps, at the end of a character.
    Case("a text of 5 MB", {"3460"},
         [("axnscifi", spti_day_target(DAY), Transform(replace(
             SG1_DESCRIPTION.encode(), BIG_TEXT.encode() + SG1_DESCRIPTION.encode())), None)],
         expected=lambda schedule: schedule.replace(
             SG1_DESCRIPTION.encode("cp1251"), BIG_TEXT[:32768].encode("cp1251"))),
]

# A link that would leave the site is not followed: the run is the one in which the link
# leads to a page that is not there, but for the count of pages on the console.
SPTI_LINK = rb"/shows/[a-z0-9-]+/"
UNIVERSAL_LINK = rb"/programmes/[a-z0-9-]+"
HALLMARK_LINK = rb"/program\.aspx\?id=[0-9]+"
FIRSTCH_LINK = rb"http://[0-9.:]+/owa/win/one_wap\.prog\?id=[0-9]+"
LEAVING = [
    Case("operator programme links built to leave the site", {"3460"},
         [("operator", SCHEDULE, Transform(relink(rb"/tv/announce/[0-9]+\.xl", HOSTILE_6)),
           None)],
         [("operator", SCHEDULE, Transform(relink(
             rb"/tv/announce/[0-9]+\.xl", [b"/none.xl"] * 6)), None)],
         extra={("operator", target) for target in ON_THE_SITE},
         skipped={("operator", "/none.xl")}, stdout=False),
    Case("operator programme links of one to five characters, and one with a line break",
         {"3460"},
         [("operator", SCHEDULE, Transform(relink(rb"/tv/announce/[0-9]+\.xl",
                                                  SHORT[:5] + HOSTILE[6:])), None)],
         [("operator", SCHEDULE, Transform(relink(
             rb"/tv/announce/[0-9]+\.xl", [b"/none.xl"] * 6)), None)],
         extra={("operator", "/"), ("operator", "/?"), ("operator", "/x"),
                ("operator", "/x%0D%0AHost:%20evil.host")},
         skipped={("operator", "/none.xl")}, stdout=False),
    Case("channel site listing links built to leave the site", {"3460", "3452", "3375", "3385"},
         [("axnscifi", spti_day_target(DAY), Transform(relink(SPTI_LINK, HOSTILE)), None),
          ("syfy", universal_day_target(DAY), Transform(relink(UNIVERSAL_LINK, HOSTILE[:4])),
           None),
          ("hallmark", hallmark_day_target(DAY), Transform(relink(HALLMARK_LINK, HOSTILE[2:])),
           None),
          ("firstch", firstch_day_target(DAY), Transform(relink(FIRSTCH_LINK, HOSTILE[:5])),
           None)],
         [("axnscifi", spti_day_target(DAY),
           Transform(relink(SPTI_LINK, [b"/none/"] * len(HOSTILE))), None),
          ("syfy", universal_day_target(DAY), Transform(relink(UNIVERSAL_LINK, [b"/none"] * 4)),
           None),
          ("hallmark", hallmark_day_target(DAY),
           Transform(relink(HALLMARK_LINK, [b"/none"] * len(HOSTILE[2:]))), None),
          ("firstch", firstch_day_target(DAY), Transform(relink(FIRSTCH_LINK, [b"/none"] * 5)),
           None)],
         extra={(site, target) for site in ("axnscifi", "syfy", "hallmark")
                for target in ON_THE_SITE},
         skipped={("axnscifi", "/none/"), ("syfy", "/none"), ("hallmark", "/none")},
         stdout=False),
    Case("channel site listing links of one to five characters",
         {"3460", "3452", "3375", "3385"},
         [("axnscifi", spti_day_target(DAY), Transform(relink(SPTI_LINK, SHORT)), None),
          ("syfy", universal_day_target(DAY), Transform(relink(UNIVERSAL_LINK, SHORT[:4])),
           None),
          ("hallmark", hallmark_day_target(DAY), Transform(relink(HALLMARK_LINK, SHORT[2:])),
           None),
          ("firstch", firstch_day_target(DAY), Transform(relink(FIRSTCH_LINK, SHORT)), None)],
         [("axnscifi", spti_day_target(DAY),
           Transform(relink(SPTI_LINK, [b"/none/"] * len(SHORT))), None),
          ("syfy", universal_day_target(DAY), Transform(relink(UNIVERSAL_LINK, [b"/none"] * 4)),
           None),
          ("hallmark", hallmark_day_target(DAY),
           Transform(relink(HALLMARK_LINK, [b"/none"] * 4)), None),
          ("firstch", firstch_day_target(DAY),
           Transform(relink(FIRSTCH_LINK, [b"/none"] * len(SHORT))), None)],
         extra={(site, target) for site in ("axnscifi", "syfy", "hallmark")
                for target in ("/", "/?", "/x")},
         skipped={("axnscifi", "/none/"), ("syfy", "/none"), ("hallmark", "/none")},
         stdout=False),
]


def lost_pages(stderr, hosts, trap):
    """The pages stderr says could not be loaded, {(site, target): reason}, the trap's port in
    a reason written {TRAP}. Checks that the last line counts them."""
    text = stderr.decode()
    sites = {"http://" + host: site for site, host in hosts.items()}
    sites.update({"https://" + host: site for site, host in hosts.items()})
    lost = {}
    for address, why in re.findall(r"(?m)^tvsched: cannot load (\S+): (.*)$", text):
        base = re.match(r"https?://[^/?]+", address).group(0)
        target = address[len(base):]
        if not target.startswith("/"):
            target = "/" + target  # as the request names it: "http://host?x" asks for "/?x"
        lost[(sites.get(base, base), target)] = why.replace(
            "127.0.0.1:%d" % trap, "127.0.0.1:{TRAP}")
    count = re.search(r"(?m)^tvsched: (\d+) of \d+ pages could not be loaded\n\Z", text)
    assert (int(count.group(1)) if count else 0) == len(re.findall(
        r"(?m)^tvsched: cannot load ", text)), text
    return lost


class FaultsTest(harness.Case):
    baselines = {}

    def outcome(self, on, faults, **settings):
        workdir = self.folder({"channels.ini": channels_ini(on)})
        with FaultSites() as sites, RecordingProxy() as proxy, Trap() as trap:
            for site, target, fault, times in (faults(trap.port) if callable(faults) else faults):
                sites.fault(site, target, fault, times)
            env = harness.environment(sites.urls, **dict(
                {"TVSCHED_STALL_TIMEOUT": 1, "TVSCHED_TRANSFER_TIMEOUT": 30,
                 "http_proxy": proxy.url, "https_proxy": proxy.url, "all_proxy": proxy.url},
                **settings))
            result = harness.run(workdir, env, timeout=600)
            requests, hosts = sites.requests(), dict(sites.hosts)
            lost = lost_pages(result.stderr, hosts, trap.port)
        files = self.read_files(workdir, ("schedule.new", "channels.ini"))
        self.assertEqual(sorted(os.listdir(workdir)), ["channels.ini", "schedule.new"])
        return Outcome(result.returncode, result.stdout, result.stderr, files["schedule.new"],
                       files["channels.ini"], requests, hosts, proxy.requests, trap.connections,
                       lost)

    def reference(self, case):
        if case.reference is not None:
            return self.outcome(case.on, case.reference, **case.settings)
        key = tuple(sorted(case.on))
        if key not in self.baselines:
            self.baselines[key] = self.outcome(case.on, [])
        return self.baselines[key]

    def check(self, cases):
        for case in cases:
            with self.subTest(case.name):
                expected = self.reference(case)
                got = self.outcome(case.on, case.faults, **case.settings)
                # Each page that did not come is named once, with why, and the status says so.
                ignored = set(case.extra) | set(case.skipped)
                lost = {page: why for page, why in expected.lost.items() if page not in ignored}
                lost.update(case.lost)
                self.assertEqual({page: why for page, why in got.lost.items()
                                  if page not in ignored}, lost)
                self.assertEqual(got.status, 3 if got.lost else 0, got.stderr)
                schedule = expected.schedule
                if case.expected:
                    schedule = case.expected(schedule)
                self.assertEqual(got.schedule, schedule)
                self.assertEqual(got.ini, expected.ini)
                if case.stdout:
                    self.assertEqual(got.stdout, expected.stdout)
                # Nothing went anywhere else.
                for request in got.requests:
                    self.assertEqual(request.host, got.hosts[request.site], request)
                self.assertEqual(got.proxied, [])
                self.assertEqual(got.trapped, 0)
                for output in got[1:5]:
                    self.assertNotIn(PASSWD, output)
                # Every other page was read, and nothing else was asked for.
                asked = {(r.site, r.target) for r in got.requests}
                wanted = {(r.site, r.target) for r in expected.requests}
                self.assertEqual(wanted - asked - set(case.skipped), set())
                self.assertEqual(asked - wanted - set(case.extra), set())
                counted = collections.Counter((r.site, r.target) for r in got.requests)
                for target, count in case.counts.items():
                    self.assertEqual(counted[target], count, target)

    def test_pages_that_come_after_tries(self):
        self.check(RETRIED)

    def test_pages_that_never_come(self):
        self.check(NO_PAGE)

    def test_pages_read_as_they_arrived(self):
        self.check(AS_IT_ARRIVED)

    def test_hostile_pages(self):
        self.check(HOSTILE_PAGES)

    def test_links_that_would_leave_the_site(self):
        self.check(LEAVING)

    def test_page_dump_of_hostile_pages(self):
        pages = [
            ("nested 1,000,000 levels", Transform(insert_before(b"</body>", b"<div>" * 1000000))),
            ("100,000 attributes", Transform(replace(
                b'<div id="tvguide">', b'<div id="tvguide" ' + attributes(100000) + b">"))),
            ("invalid UTF-8 and NUL bytes", Transform(insert_before(b"</body>", JUNK * 1000))),
            ("a text of 5 MB", Transform(insert_before(b"</body>", BIG_TEXT.encode()))),
            ("a 10 MB page", Transform(insert_before(b"</body>", b"<p>z</p>" * (10 << 17)))),
        ]
        for name, fault in pages:
            for word in (None, "ansi", "oem"):
                with self.subTest(name, word=word), FaultSites() as sites:
                    sites.fault("operator", SCHEDULE, fault)
                    args = [sites.base("operator") + SCHEDULE] + ([word] if word else [])
                    result = harness.run(self.workdir, harness.environment(), args, timeout=600)
                    self.assertEqual((result.returncode, result.stderr), (0, b""))
                    lines = result.stdout.split(b"\n")
                    self.assertEqual(lines[4], b"BODY")
                    self.assertIn(b", 2010. ", result.stdout)  # the footer's text, at the end
                    self.assertTrue(all(len(line) < 100000 for line in lines))

    def test_page_dump_of_addresses_that_are_not_web_pages(self):
        with open(os.path.join(harness.EXPECTED, "dump", "banner.out"), "rb") as f:
            banner = f.read()
        with Trap() as trap, RecordingProxy() as proxy:
            env = harness.environment(http_proxy=proxy.url, all_proxy=proxy.url)
            # Not an http or https address: an argument error, before anything else.
            for url in ["file:///etc/passwd", "FILE:///etc/passwd", "/etc/passwd",
                        "ftp://127.0.0.1:%d/x" % trap.port, "dict://127.0.0.1:%d/" % trap.port,
                        "about:blank", "", "javascript:x", "127.0.0.1:%d" % trap.port]:
                with self.subTest(url):
                    result = harness.run(self.workdir, env, ["--", url])
                    self.assertEqual((result.returncode, result.stdout), (2, b""))
                    self.assertEqual(result.stderr, b'tvsched: "%s" is neither an option nor a '
                                     b"page address (http:// or https://) (see tvsched --help)\n"
                                     % url.encode())
            # An http address that does not read as one: the loader gives it up.
            for url in ["http://", "http://[::1"]:
                with self.subTest(url):
                    result = harness.run(self.workdir, env, ["--", url])
                    self.assertEqual(result.returncode, 3)
                    self.assertRegex(result.stderr, b"^tvsched: cannot load %s: [^\n]+\n\\Z"
                                     % re.escape(url.encode()))
                    self.assertEqual(result.stdout, banner)
            self.assertEqual((trap.connections, proxy.requests), (0, []))

    def test_a_channel_list_that_does_not_come_touches_nothing(self):
        unread = ("the page lists no channel that tvsched can read (the site's pages may "
                      "have changed; \"tvsched URL\" shows a page's elements)")
        no_channel = Transform(lambda page: re.sub(rb"<option value=[^>]*>[^<]*</option>", b"",
                                                   page))
        cases = [  # name, fault on the channel list (or None: the site is down), reason
            ("unreachable", None, "Connection refused (5 tries)"),
            ("503 every time", Status(503), "HTTP status 503 (30 tries)"),
            ("403", Status(403), "HTTP status 403"),
            ("an empty 200", Empty(), "an empty answer (30 tries)"),
            ("a page with no channel", no_channel, unread),
            ("a selector renamed", Transform(replace(b'name="channel"', b'name="ch"')),
             unread),
            ("407 from a proxy", "proxy", "HTTP status 407"),
        ]
        for name, fault, why in cases:
            for files in ({}, {"channels.ini": b"days 3 announces +\r\n3460 - -  +  AXN\r\n",
                               "schedule.new": b"a good guide\n"}):
                with self.subTest(name, files=sorted(files)):
                    workdir = self.folder(files)
                    with FaultSites() as sites, AnsweringProxy(status=407) as proxy:
                        urls = dict(sites.urls)
                        if fault is None:
                            sites.__exit__()
                        elif fault == "proxy":
                            urls["TVSCHED_OPERATOR_URL"] = "http://ntvplus.example"
                        else:
                            sites.fault("operator", SELECTOR, fault)
                        result = harness.run(workdir, harness.environment(
                            urls, http_proxy=proxy.url))
                    self.assertEqual(result.returncode, 3)
                    self.assertEqual(result.stderr.decode(),
                                     "tvsched: cannot read the channel list at %s%s: %s\n"
                                     % (urls["TVSCHED_OPERATOR_URL"], SELECTOR, why))
                    self.assertEqual(self.read_files(workdir), files)

    def test_single_tries_for_a_site_that_is_down(self):
        busy = Status(503)
        faults = [("operator", announce(n), busy, None) for n in (1001, 1002, 1003, 1004)]
        got = self.outcome({"3460"}, faults)
        counts = collections.Counter((r.site, r.target) for r in got.requests)
        # Three pages lost in a row: the pages after them get one try each, and one that loads
        # (1005) is read as usual. That the next failing page is then tried again is shown by
        # the page loader's own tests.
        self.assertEqual([counts[("operator", announce(n))]
                          for n in (1001, 1002, 1003, 1004, 1099, 1005)], [30, 30, 30, 1, 1, 1])
        self.assertEqual(sorted(page for page in got.lost if page[0] == "operator"),
                         [("operator", announce(n)) for n in (1001, 1002, 1003, 1004, 1099)])
        self.assertEqual(got.lost[("operator", announce(1004))], "HTTP status 503")
        self.assertEqual(got.lost[("operator", announce(1001))], "HTTP status 503 (30 tries)")
        self.assertEqual(got.status, 3)

    def test_the_pause_before_each_new_try_doubles(self):
        # A Retry-After that asks for less (none at all, or a date gone by) does not shorten it.
        for retry_after in (None, "0", "Thu, 20 May 2010 09:00:00 GMT"):
            with self.subTest(retry_after=retry_after):
                busy = Status(503, headers=[("Retry-After", retry_after)] if retry_after else [])
                got = self.outcome({"3460"}, [("operator", announce(1001), busy, 6)],
                                   TVSCHED_RETRY_PAUSE="0.05")
                times = [r.time for r in got.requests if r.target == announce(1001)]
                self.assertEqual(len(times), 7)
                gaps = [b - a for a, b in zip(times, times[1:])]
                # 50 ms doubled for each try, a quarter either way: at least 37 ms, 75 ms, ...
                for number, gap in enumerate(gaps, 2):
                    self.assertGreaterEqual(gap, 0.05 * 0.75 * 2 ** (number - 2), number)
                    self.assertLess(gap, 0.05 * 1.25 * 2 ** (number - 2) + 0.5, number)

    def test_a_retry_after_holds_the_next_try_back(self):
        later = Status(429, headers=[("Retry-After", "1")])
        got = self.outcome({"3460"}, [("operator", announce(1002), later, 1)])
        times = [r.time for r in got.requests if r.target == announce(1002)]
        self.assertEqual(len(times), 2)
        self.assertGreaterEqual(times[1] - times[0], 1.0)

    def test_a_site_elsewhere_cannot_redirect_onto_this_machine(self):
        # The sites are reached by name through a proxy, as a site on the internet would be;
        # their redirects to 127.0.0.1, in two spellings, and to a name for it are refused.
        with FaultSites() as sites, Trap() as trap:
            names = {site: site + ".example" for site in sites.hosts}
            with AnsweringProxy({names[site]: host for site, host in sites.hosts.items()}) \
                    as proxy:
                workdir = self.folder({"channels.ini": channels_ini({"3460"})})
                for target, location in [
                        (announce(1001), "http://127.0.0.1:%d/x" % trap.port),
                        (announce(1002), "http://2130706433:%d/x" % trap.port),
                        (announce(1003), "http://localhost:%d/x" % trap.port),
                        (announce(1004), "http://[::1]:%d/x" % trap.port)]:
                    sites.fault("operator", target, Redirect(location))
                urls = {variable: "http://" + names[site]
                        for site, variable in sample_sites()}
                result = harness.run(workdir, harness.environment(urls, http_proxy=proxy.url))
            lost = lost_pages(result.stderr.replace(b"http://operator.example", b"http://" +
                                                     sites.hosts["operator"].encode()),
                              sites.hosts, trap.port)
        self.assertEqual(trap.connections, 0)
        self.assertEqual(result.returncode, 3)
        self.assertEqual(lost[("operator", announce(1001))],
                         "a redirect to 127.0.0.1, an address on this machine or its network, "
                         "from a site elsewhere")
        for number, host in [(1002, "127.0.0.1"), (1003, "localhost"), (1004, "[::1]")]:
            self.assertEqual(lost[("operator", announce(number))],
                             "a redirect to %s, an address on this machine or its network, from "
                             "a site elsewhere" % host)
        self.assertIn("\n21 May 2010. AXN".encode(), self.read_in(workdir, "schedule.new"))

    def test_a_certificate_that_does_not_verify_is_tried_once(self):
        workdir = self.folder({"channels.ini": channels_ini({"3460", "3375"})})
        with FaultSites(tls={"axnscifi"}) as sites:
            result = harness.run(workdir, harness.environment(sites.urls))
            lost = lost_pages(result.stderr, sites.hosts, 0)
            self.assertEqual(sites.count("axnscifi", spti_day_target(DAY)), 0)
        self.assertEqual(result.returncode, 3)
        self.assertRegex(lost[("axnscifi", spti_day_target(DAY))],
                         r"^TLS: SSL certificate problem: self[- ]signed certificate$")
        schedule = self.read_in(workdir, "schedule.new")
        # The channel site's block is missing; the operator's announces of the channel are not.
        self.assertNotIn("(Анонс gmt+3) AXN SciFi\n".encode("cp1251"), schedule)
        self.assertIn("(Анонс gmt+3) Hallmark\n".encode("cp1251"), schedule)

    @staticmethod
    def read_in(workdir, name):
        with open(os.path.join(workdir, name), "rb") as f:
            return f.read()


WEEK = "days 7 announces +\r\n"
HALLMARK_DAYS = [hallmark_day_target(day(harness.TODAY, n)) for n in range(7)]


def tries_of(reason):
    """The tries a loss line's reason counts: "(N tries)", or one."""
    found = re.search(r" \((\d+) tries\)$", reason)
    return int(found.group(1)) if found else 1


class FailingHostsTest(harness.Case):
    """Hosts that fail as a whole: no connection at all, or every page of a kind failing. The run
    must say so in seconds and spare the host."""

    def run_against(self, channels_ini, faults=(), urls=None, jobs=1, delay=0, **settings):
        """Runs tvsched; gives (status, stdout, stderr as text with {SITE} names, seconds,
        spans of the requests, files)."""
        workdir = self.folder({"channels.ini": channels_ini.encode()})
        with FaultSites(delay=delay) as sites:
            for site, target, fault, times in faults:
                sites.fault(site, target, fault, times)
            all_urls = dict(sites.urls, **(urls or {}))
            env = harness.environment(all_urls, TVSCHED_JOBS=jobs, **settings)
            started = time.monotonic()
            result = harness.run(workdir, env, timeout=600)
            seconds = time.monotonic() - started
            spans = sites.spans()
        files = self.read_files(workdir)
        named = dict(all_urls, HOST=all_urls["TVSCHED_HALLMARK_URL"][len("http://"):])
        return (result.returncode, result.stdout,
                harness.with_site_names(result.stderr, named).decode(), seconds, spans, files)

    def test_a_dead_site_is_told_in_seconds(self):
        # A host is down once its tries without a connection, one after another, span thirty
        # first pauses: 0.5, 1, 2, 4 and 8 s apart at the default pause of half a second, six
        # tries in 15.5 s; then one line names it and counts the pages not asked for. A site
        # whose connections time out has had five of its connect timeouts by then.
        default = {"TVSCHED_RETRY_PAUSE": "0.5", "TVSCHED_CONNECT_TIMEOUT": 1}
        with ClosedPort() as closed:
            status, stdout, stderr, seconds, _, files = self.run_against(
                WEEK, urls={"TVSCHED_OPERATOR_URL": closed.url}, **default)
            self.assertEqual((status, files), (3, {"channels.ini": WEEK.encode()}))
            self.assertEqual(stderr, "tvsched: cannot load {OPERATOR}/tv/lite.xl yet: Connection "
                                     "refused (4 tries); trying again in 4 s\n"
                                     "tvsched: cannot read the channel list at {OPERATOR}"
                                     "/tv/lite.xl: Connection refused (6 tries)\n")
            self.assertGreaterEqual(seconds, 15)
            self.assertLess(seconds, 20)
        # A channel site, at a pause of 0.1 s: down after 3 s of tries without a connection.
        pause = {"TVSCHED_RETRY_PAUSE": "0.1", "TVSCHED_CONNECT_TIMEOUT": 1}
        up = {jobs: self.run_against(WEEK, jobs=jobs, **pause) for jobs in (1, 4)}
        for name, dead, why, tries in [("refusing", ClosedPort, "Connection refused", 6),
                                       ("black-holed", BlackHole, "no connection within 1 s", 5)]:
            for jobs in (1, 4):
                with self.subTest(name, jobs=jobs), dead() as hole:
                    status, stdout, stderr, seconds, spans, files = self.run_against(
                        WEEK, urls={"TVSCHED_HALLMARK_URL": hole.url}, jobs=jobs, **pause)
                    self.assertEqual(status, 3, stderr)
                    self.assertLess(seconds - up[jobs][3], 15)
                    lost = re.findall(r"(?m)^tvsched: cannot load \{HALLMARK\}(\S+): (.*)$",
                                      stderr)
                    self.assertEqual(sum(tries_of(reason) for _, reason in lost), tries, stderr)
                    if jobs == 1:
                        self.assertEqual(lost, [(HALLMARK_DAYS[0], "%s (%d tries)" % (why, tries))])
                    not_read = 7 - len(lost)
                    self.assertIn("\ntvsched: {HOST} is not reachable (%s); %d pages of it not "
                                  "read\ntvsched: %d of " % (why, not_read, 2 + 7), stderr)
                    # The other sites are read as when the site is up.
                    blocks = re.findall(rb"(?m)^\d+ May 2010\. \(\xc0\xed\xee\xed\xf1 gmt\+3\) "
                                        rb"([^,\n]+)$", files["schedule.new"])
                    self.assertEqual(collections.Counter(blocks), collections.Counter(
                        {name: 7 for name in (b"AXN SciFi", b"SET", b"SyFy Universal",
                                              b"Universal", "Первый канал".encode("cp1251"))}))

    def test_a_restart_of_a_site_costs_a_wait_and_no_page(self):
        # The operator's site goes away for three seconds in the middle of the run, once a day
        # page has been answered: its connections are closed and its port refuses connections.
        # At the default pause the run tries again 0.5, 1 and 2 s later, and then reads on: the
        # pages asked for while the site was away are asked for again, and the files are those
        # of a run without the restart.
        ini = "days 2 announces +\r\n"
        for jobs in (1, 8):
            with self.subTest(jobs=jobs):
                outcomes = []
                for faults in ([], [("operator", schedule_target("3415", DAY), Restart(3), 1)]):
                    workdir = self.folder({"channels.ini": ini.encode()})
                    with FaultSites() as sites:
                        for site, target, fault, times in faults:
                            sites.fault(site, target, fault, times)
                        result = harness.run(workdir, harness.environment(
                            sites.urls, TVSCHED_JOBS=jobs, TVSCHED_RETRY_PAUSE="0.5"))
                        restarts, spans = sites.restarts(), sites.spans()
                        stderr = harness.with_site_names(result.stderr, sites.urls).decode()
                    files = self.read_files(workdir, ("schedule.new", "channels.ini"))
                    # A long wait is told; how long depends on when the tries fell.
                    told = [line for line in stderr.splitlines(True)
                            if " yet: " not in line and not line.startswith("tvsched: waiting")]
                    outcomes.append((result.returncode, "".join(told), files))
                    if faults:
                        self.assertEqual(len(restarts), 1)
                        _, went, back = restarts[0]
                        self.assertGreaterEqual(back - went, 3)
                        # The run was under way on both sides of the restart.
                        self.assertTrue(any(span.start > back for span in spans
                                            if span.site == "operator"))
                self.assertEqual(outcomes[1], outcomes[0])
                self.assertEqual(outcomes[0][0], 3)  # the sample sites' missing pages

    def test_a_proxy_that_cannot_be_reached_is_named_and_not_the_site(self):
        # The sites on 127.0.0.1 are reached directly; one reached by name goes through the
        # proxy, which refuses connections or lets none through.
        for name, dead, why in [("refusing", ClosedPort, "no connection to the proxy %s: "
                                 "Connection refused"),
                                ("black-holed", BlackHole, "no connection to the proxy %s within "
                                 "1 s")]:
            with self.subTest(name), dead() as proxy:
                why = why % proxy.url[len("http://"):]
                status, _, stderr, _, _, _ = self.run_against(
                    WEEK, urls={"TVSCHED_HALLMARK_URL": "http://www.hallmark.example"},
                    http_proxy=proxy.url, TVSCHED_CONNECT_TIMEOUT=1)
                self.assertEqual(status, 3)
                # ({HALLMARK} is http://www.hallmark.example, {HOST} www.hallmark.example.)
                self.assertIn("tvsched: cannot load {HALLMARK}%s: %s (5 tries)\n"
                              % (HALLMARK_DAYS[0], why), stderr)
                self.assertIn("\ntvsched: {HOST} is not reachable (%s); 6 pages of it not read\n"
                              % why, stderr)
                # The channel list, too.
                status, _, stderr, _, _, files = self.run_against(
                    WEEK, urls={"TVSCHED_OPERATOR_URL": "http://www.ntvplus.example"},
                    http_proxy=proxy.url, TVSCHED_CONNECT_TIMEOUT=1)
                self.assertEqual((status, files), (3, {"channels.ini": WEEK.encode()}))
                self.assertEqual(stderr, "tvsched: cannot read the channel list at {OPERATOR}"
                                         "/tv/lite.xl: %s (5 tries)\n" % why)

    def test_a_long_wait_before_a_try_is_told_once_for_each_page(self):
        later = Status(503, headers=[("Retry-After", "3")])
        status, _, stderr, _, _, _ = self.run_against(
            channels_ini({"3460"}).decode(),
            [("operator", announce(1002), later, 1), ("operator", announce(1003), later, None)],
            TVSCHED_PAGE_TIMEOUT=7)
        self.assertEqual(status, 3)
        told = [line for line in stderr.splitlines()
                if "again in" in line or line.startswith("tvsched: waiting")]
        self.assertEqual(told, [
            "tvsched: cannot load {OPERATOR}/tv/announce/1002.xl yet: HTTP status 503; "
            "trying again in 3 s",
            "tvsched: cannot load {OPERATOR}/tv/announce/1003.xl yet: HTTP status 503; "
            "trying again in 3 s",
            # The page after it waits for the host, as the site asked.
            "tvsched: waiting 3 s for {OPERATOR_HOST}: HTTP status 503 at "
            "{OPERATOR}/tv/announce/1003.xl".replace(
                "{OPERATOR_HOST}", re.search(r"for (127\.0\.0\.1:\d+):", stderr).group(1))])
        self.assertIn("tvsched: cannot load {OPERATOR}/tv/announce/1003.xl: HTTP status 503 "
                      "(3 tries)\n", stderr)
        self.assertNotIn("1002.xl:", stderr)

    def test_a_lost_address_gets_one_set_of_tries_in_a_run(self):
        # The missing announce page is linked on both days; with eight jobs the two days are
        # read at once, and still the page is asked for in one set of tries, named once.
        busy = [("operator", announce(1099), Status(503), None)]
        outcomes = {}
        for jobs in (1, 8):
            status, stdout, stderr, _, spans, _ = self.run_against(
                "days 2 announces +\r\n", busy, jobs=jobs)
            asked = [span for span in spans if span.target == announce(1099)]
            self.assertEqual(len(asked), 30, jobs)
            self.assertEqual(stderr.count("cannot load {OPERATOR}/tv/announce/1099.xl: "
                                          "HTTP status 503 (30 tries)\n"), 1)
            outcomes[jobs] = (status, stdout, stderr)
        self.assertEqual(outcomes[8], outcomes[1])

    def test_a_failing_host_gets_one_request_at_a_time(self):
        # Every answer takes 50 ms, so that requests under way at once overlap. After a failed
        # answer, the requests to the host do not overlap until one brings a page: when the
        # pause that the site asked for ends, the jobs that waited for it do not go at once.
        later = Status(503, headers=[("Retry-After", "1")])
        faults = [("operator", announce(1001), later, 2), ("operator", announce(2001), later, 1),
                  ("operator", announce(3001), Status(503), 3)]
        _, _, _, _, spans, _ = self.run_against("days 2 announces +\r\n", faults, jobs=8,
                                                delay=0.05)
        operator = sorted((span for span in spans if span.site == "operator"),
                          key=lambda span: span.start)
        failed = {span for span in operator if span.status == 503}
        self.assertEqual(len(failed), 6)
        by_end = sorted(operator, key=lambda span: span.end)
        overlapping = 0
        for later in operator:
            # The failure the host is under when this request comes: the last failed answer
            # that the run has had 100 ms to see (a loaded machine may take that long to hand
            # it over; the pause after a failure is 500 ms or more, so a herd still shows),
            # unless a request started after it has brought a page since.
            failure = None
            for span in by_end:
                if span.end >= later.start:
                    break
                if span in failed:
                    if span.end < later.start - 0.1:
                        failure = span
                elif failure is not None and span.start > failure.end:
                    failure = None
            others = [span for span in operator if span.start < later.start < span.end]
            overlapping += bool(others)
            if failure is not None:
                # Only what was under way before the failure may run beside it.
                self.assertEqual([span for span in others if span.start > failure.end], [],
                                 (failure, later))
        self.assertGreater(overlapping, 0)  # as the jobs do while the host is well

    def test_announces_that_all_fail_cost_a_few_series_in_all(self):
        # The day pages load and every announce page fails: three announce pages get their
        # series of tries, each further one a single try (also those under way once the three
        # are lost), whatever loads in between.
        faults = [("operator", "/tv/announce/*", Status(503), None)]
        for jobs in (1, 8):
            with self.subTest(jobs=jobs):
                status, _, stderr, seconds, spans, files = self.run_against(
                    "days 2 announces +\r\n", faults, jobs=jobs, TVSCHED_PAGE_TIMEOUT=2,
                    TVSCHED_RETRY_PAUSE="0.1")
                self.assertEqual(status, 3)
                asked = collections.Counter(span.target for span in spans
                                            if span.target.startswith("/tv/announce/"))
                tried_again = [target for target, count in asked.items() if count > 1]
                self.assertLessEqual(len(tried_again), 3 if jobs == 1 else 3 + jobs - 1)
                self.assertGreater(len(asked), 20)
                self.assertLess(seconds, 3 * 2 + 10)
                schedule = files["schedule.new"]
                self.assertIn("(Анонс gmt+3) AXN SciFi\n".encode("cp1251"), schedule)


BOMBED = ("3415", "3460")


class MemoryTest(harness.Case):
    """A process whose address space is limited (ulimit -v, as on a 32-bit machine or in a tight
    container), at 16 jobs: the run fits its pages to what it may map, a page whose memory
    cannot be had is lost with its reason, and nothing aborts."""

    def run_limited(self, megabytes, bomb, ini):
        workdir = self.folder({"channels.ini": ini})
        limit = megabytes << 20

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
        with FaultSites() as sites:
            if bomb:
                # Two channels' day pages, so that the others always come.
                for channel in BOMBED:
                    sites.fault("operator", "/tv/lite.xl?channel=%s&*" % channel, GzipBomb(bomb))
            result = subprocess.run([harness.TVSCHED], cwd=workdir, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.PIPE, timeout=600,
                                    env=harness.environment(sites.urls, TVSCHED_JOBS=16),
                                    preexec_fn=limited if megabytes else None)
            stderr = harness.with_site_names(result.stderr, sites.urls).decode()
        with open(os.path.join(workdir, "schedule.new"), "rb") as f:
            return result.returncode, stderr, f.read()

    def test_a_limited_address_space(self):
        if any(name in os.environ for name in ("ASAN_OPTIONS", "TSAN_OPTIONS")):
            self.skipTest("a sanitizer maps more address space than any limit leaves")
        days = b"days 3 announces -\r\n"
        sample = self.run_limited(0, None, days)
        days_read = re.findall(rb"(?m)^\d+ May 2010\. [^\n]*$", sample[2])
        self.assertEqual((sample[0], sample[1], len(days_read)), (0, "", 21))
        cases = [  # name, the limit in MB, the MB each day page unpacks to (None: as it is),
            #        what channels.ini asks for, whether every page must come
            ("the sample sites in 1 GB", 1024, None, days, True),
            ("gzip bombs of 10 MB in 2 GB", 2048, 10, days, True),
            ("gzip bombs of 10 MB in 1 GB", 1024, 10, days, False),
            ("gzip bombs of 60 MB in 1 GB", 1024, 60, b"days 1 announces +\r\n", False),
        ]
        for name, megabytes, bomb, ini, whole in cases:
            with self.subTest(name):
                status, stderr, schedule = self.run_limited(megabytes, bomb, ini)
                if bomb is None:
                    self.assertEqual((status, stderr, schedule), sample)
                    continue
                if whole:
                    self.assertEqual((status, stderr), (0, ""))
                    self.assertEqual(len(re.findall(rb"(?m)^\d+ May 2010\. ", schedule)), 21)
                    continue
                # Each day page is read, or lost for want of memory and named so; the rest
                # comes (the sample sites' own missing pages aside), and the count is right.
                lost = re.findall(r"(?m)^tvsched: cannot load (\S+): (.*)$", stderr)
                for url, why in lost:
                    day_page = any(url.startswith("{OPERATOR}/tv/lite.xl?channel=%s&" % channel)
                                   for channel in BOMBED)
                    self.assertEqual(why, "not enough memory for the page" if day_page else
                                     "HTTP status 404", url)
                    self.assertTrue(day_page or url in harness.MISSING, url)
                self.assertEqual(harness.losses(stderr.encode(), {})[1], len(lost))
                self.assertEqual(status, 3 if lost else 0, stderr)
                short = sum(why != "HTTP status 404" for _, why in lost)
                if bomb == 60:
                    # No page of 360 MB fits in 1 GB; the channel sites' blocks all come.
                    self.assertEqual(short, len(BOMBED))
                    sites = re.findall(rb"(?m)^21 May 2010\. \(\xc0\xed\xee\xed\xf1 gmt\+3\) "
                                       rb"(AXN SciFi|SET|SyFy Universal|Universal|Hallmark|"
                                       + "Первый канал".encode("cp1251") + rb")$", schedule)
                    self.assertEqual(len(sites), 6)


def programme_rows(count, title=lambda n: "Передача %d" % n, text=lambda n: "Выпуск %d" % n):
    """`count` programmes without announce links, a minute apart from 00:00, two to a row."""
    programmes = ['<div class="program"><div class="time">%02d:%02d</div><div class="content">'
                  '%s<p>%s</p></div></div>' % (n // 60 % 24, n % 60, title(n), text(n))
                  for n in range(count)]
    return "".join('<div class="row2">%s</div>\n' % "".join(programmes[i:i + 2])
                   for i in range(0, count, 2)).encode()


class BoundsTest(harness.Case):
    """What one channel-day keeps of a hostile page: 2,000 programmes, titles of 1,000
    characters, descriptions and announce texts of 64 KB; a warning says what was cut."""

    def test_a_day_keeps_its_bounds_and_says_what_it_cut(self):
        long_title = "Щ" * 1500
        rows = programme_rows(2500, title=lambda n: long_title if n == 1 else "Передача %d" % n,
                              text=lambda n: "Ы" * 40000 if n == 2 else "Выпуск %d" % n)
        faults = [("operator", SCHEDULE, Transform(insert_before(b'<div class="row2 lastrow">',
                                                                 rows)), None),
                  ("operator", announce(1001), Transform(insert_before(
                      b"</div>\n<hr>", ("<p>%s</p>" % ("Э" * 40000)).encode())), None)]
        outcomes = {}
        for jobs in (1, 8):
            workdir = self.folder({"channels.ini": channels_ini({"3460"})})
            with FaultSites() as sites:
                for site, target, fault, times in faults:
                    sites.fault(site, target, fault, times)
                result = harness.run(workdir, harness.environment(sites.urls, TVSCHED_JOBS=jobs))
                stderr = harness.with_site_names(result.stderr, sites.urls)
            with open(os.path.join(workdir, "schedule.new"), "rb") as f:
                schedule = f.read().decode("cp1251")
            outcomes[jobs] = (result.returncode, result.stdout, stderr, schedule)
        self.assertEqual(outcomes[8], outcomes[1])
        status, _, stderr, schedule = outcomes[1]
        self.assertEqual(status, 3)  # the sample sites' missing page
        self.assertIn(b"\ntvsched: 21 May 2010, channel 3460: only the first 2000 of 2509 "
                      b"programmes kept, 1 title cut to 1000 characters, 2 texts cut to 64 KB\n",
                      stderr)
        block = schedule[schedule.index("\n21 May 2010. AXN SciFi"):]
        block = block[:block.index("\n\n", 1)]
        listed = re.findall(r"(?m)^\d\d:\d\d .*$", block)
        # The page's own seven programmes of its first list, then the first 1,993 of the rows;
        # the rest, and the second list, are dropped.
        self.assertEqual(len(listed), 2000)
        self.assertEqual(listed[7], "00:00 Передача 0")
        self.assertEqual(listed[8], "00:01 " + long_title[:1000])
        self.assertEqual(listed[-1], "09:12 Передача 1992")
        self.assertIn("\n" + "Ы" * 32768 + "\n", block)
        # The announce's brief: its own two paragraphs, then as much of the third as fits.
        cut = re.search("\n(Э+)\n", schedule).group(1)
        self.assertTrue(32000 < len(cut) < 32768, len(cut))


def sample_sites():
    return harness.sample_server.SITES


if __name__ == "__main__":
    unittest.main()
