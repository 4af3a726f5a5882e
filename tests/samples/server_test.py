#!/usr/bin/python3
"""Self-check of the sample site server (samples/server.py).

Starts the real server on 127.0.0.1, fetches a page of every site and
checks the answers and the request log.  Run with
    python3 tests/samples/server_test.py
"""

import http.client
import os
import re
import signal
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.parse
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                      "samples", "server.py")
SITES = ["OPERATOR", "AXNSCIFI", "SET", "SYFY", "UNIVERSAL", "HALLMARK",
         "FIRSTCH", "NASHEKINO"]


class Server:
    """samples/server.py as a child process, with its printed URLs."""

    def __init__(self, *args):
        self.dir = tempfile.TemporaryDirectory()
        self.log = os.path.join(self.dir.name, "requests.log")
        self.process = subprocess.Popen(
            [sys.executable, SERVER, "--log", self.log] + list(args),
            stdout=subprocess.PIPE, text=True)
        self.lines = []
        for line in self.process.stdout:
            line = line.rstrip("\n")
            if line == "READY":
                break
            self.lines.append(line)
        self.urls = dict(line.split("=", 1) for line in self.lines)

    def url(self, site):
        return self.urls["TVSCHED_%s_URL" % site]

    def get(self, site, target):
        """(status, body text) of one GET."""
        try:
            with urllib.request.urlopen(self.url(site) + target) as answer:
                return answer.status, answer.read().decode("utf-8")
        except urllib.error.HTTPError as error:
            return error.code, error.read().decode("utf-8")

    def logged(self):
        with open(self.log, encoding="utf-8") as f:
            return f.read().splitlines()

    def stop(self):
        if self.process.returncode is None:
            self.process.terminate()
        code = self.process.wait()
        self.process.stdout.close()
        self.dir.cleanup()
        return code


class SampleServerTest(unittest.TestCase):

    def setUp(self):
        self.server = Server()
        self.addCleanup(self.server.stop)

    def test_prints_one_local_url_per_site_then_ready(self):
        self.assertEqual(
            [line.split("=")[0] for line in self.server.lines],
            ["TVSCHED_%s_URL" % site for site in SITES])
        ports = set()
        for line in self.server.lines:
            m = re.fullmatch(r"TVSCHED_[A-Z]+_URL=http://127\.0\.0\.1:(\d+)",
                             line)
            self.assertIsNotNone(m, line)
            ports.add(m.group(1))
        self.assertEqual(len(ports), len(SITES))

    def test_pages_of_every_site_and_the_log(self):
        s = self.server
        targets = []

        def fetch(site, target, status=200):
            targets.append("%s %s" % (site.lower(), target))
            code, body = s.get(site, target)
            self.assertEqual(code, status, target)
            return body

        body = fetch("OPERATOR", "/tv/lite.xl")
        self.assertIn('<select name="channel" id="channel">', body)
        for cid in ["3460", "33999", "3452", "3451", "3375", "3385"]:
            self.assertIn('<option value="%s">' % cid, body)
        self.assertIn('<option value="3385">Первый канал</option>', body)

        body = fetch("OPERATOR", "/tv/lite.xl?channel=3460&day=21.%205.2010")
        self.assertIn("<h1>AXN SciFi, пт 21.05.2010</h1>", body)
        self.assertIn('<a href="/tv/announce/1001.xl">Звёздные врата: SG-1'
                      '</a>', body)
        # The month of the day parameter is blank-padded, never zero-padded.
        fetch("OPERATOR", "/tv/lite.xl?channel=3460&day=21.05.2010", 404)
        fetch("OPERATOR", "/tv/lite.xl?channel=999&day=21.%205.2010", 404)

        body = fetch("OPERATOR", "/tv/announce/1001.xl")
        self.assertIn('<ul class="enum">', body)
        self.assertIn('<div class="brief">', body)

        body = fetch("AXNSCIFI", "/shows/schedule/ajax/03/%205/2010/1")
        self.assertIn('<td class="time">06:00</td>', body)
        body = fetch("SET", "/shows/cold-case/")
        self.assertIn('<div class="side-recap"><p>', body)
        body = fetch("SYFY", "/schedule/year/2010/month/%203/day/5")
        self.assertIn('<tr class="summary-item">', body)
        body = fetch("UNIVERSAL", "/programmes/monk")
        self.assertIn('<div class="inner-container">', body)
        body = fetch("HALLMARK", "/listings_by_day.aspx?Day=%205-March-2010")
        self.assertIn('<div class="listings_time">06:00</div>', body)
        body = fetch("HALLMARK", "/program.aspx?id=201")
        self.assertIn('<div id="copy_area">', body)
        body = fetch("FIRSTCH",
                     "/owa/win/one_wap.shed?inzone=0&p_date=5.%203.2010")
        self.assertIn('05:00 Доброе утро<a href="%s/owa/win/one_wap.prog?'
                      'id=1">' % s.url("FIRSTCH"), body)
        body = fetch("FIRSTCH", "/owa/win/one_wap.prog?id=1")
        self.assertIn("<b>Доброе утро</b><br>", body)
        fetch("FIRSTCH", "/no/such/page", 404)
        body = fetch("NASHEKINO", "/efir/2010-03-05")
        self.assertIn('<article class="seans" data-nachalo="07:00">', body)
        # The day and the month are zero-padded.
        fetch("NASHEKINO", "/efir/2010-3-5", 404)
        body = fetch("NASHEKINO", "/filmy/ekipazh")
        self.assertIn('<div class="opisanie">', body)

        self.assertEqual(s.logged(), targets)

    def test_keeps_the_connection_alive(self):
        host = urllib.parse.urlsplit(self.server.url("SET"))
        connection = http.client.HTTPConnection(host.hostname, host.port)
        try:
            for target in ["/shows/house/", "/shows/none/", "/shows/house/"]:
                connection.request("GET", target)
                answer = connection.getresponse()
                body = answer.read()
                self.assertEqual(int(answer.getheader("Content-Length")),
                                 len(body))
                self.assertFalse(answer.will_close, target)
            self.assertEqual(answer.status, 200)
        finally:
            connection.close()
        self.assertEqual(self.server.logged(),
                         ["set /shows/house/", "set /shows/none/",
                          "set /shows/house/"])

    def test_ends_cleanly_on_sigterm(self):
        self.assertEqual(self.server.stop(), 0)


class BenchmarkModeTest(unittest.TestCase):

    def test_offers_the_asked_number_of_channels_with_full_days(self):
        s = Server("--channels", "25")
        self.addCleanup(s.stop)
        code, body = s.get("OPERATOR", "/tv/lite.xl")
        select = re.search(r'<select name="channel"[^>]*>(.*?)</select>',
                           body, re.S).group(1)
        ids = re.findall(r'<option value="(\d+)">', select)
        self.assertEqual(len(ids), 25)
        self.assertEqual(ids[:6], ["3460", "33999", "3452", "3451", "3375",
                                   "3385"])
        code, body = s.get("OPERATOR", "/tv/lite.xl?channel=%s&day=03.12.2010"
                           % ids[-1])
        self.assertEqual(code, 200)
        links = re.findall(r'<a href="(/tv/announce/[^"]+)">', body)
        self.assertTrue(30 <= len(links) <= 40, len(links))
        self.assertEqual(len(set(links)), len(links))
        code, body = s.get("OPERATOR", links[-1])
        self.assertEqual(code, 200)
        self.assertIn('<div class="brief">', body)

    def test_a_signal_changes_the_share_of_pages_the_seed_picks(self):
        targets = (["/tv/lite.xl?channel=20001&day=%02d.12.2010" % d for d in range(1, 29)]
                   + ["/tv/announce/b20001-201012%02d-%d.xl" % (d, n)
                      for d in range(1, 29) for n in range(1, 5)])

        def pages(server):
            return {t: server.get("OPERATOR", t)[1] for t in targets}

        picked = []
        for seed in (1, 1, 2):
            s = Server("--channels", "7", "--change", "25", "--seed", str(seed))
            self.addCleanup(s.stop)
            before = pages(s)
            s.process.send_signal(signal.SIGUSR1)
            self.assertEqual(s.process.stdout.readline(), "CHANGED\n")
            after = pages(s)
            changed = {t for t in targets if after[t] != before[t]}
            self.assertTrue(0.1 * len(targets) < len(changed) < 0.4 * len(targets), changed)
            for t in changed:
                if "announce" in t:
                    self.assertIn("Программа обновлена.", after[t])
                else:
                    self.assertIn("<p>Повтор. Выпуск 1</p>", after[t])
            picked.append(changed)
        self.assertEqual(picked[0], picked[1])
        self.assertNotEqual(picked[0], picked[2])


if __name__ == "__main__":
    unittest.main()
