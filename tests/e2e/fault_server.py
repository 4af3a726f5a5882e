"""The sample sites, served so that chosen requests go wrong.

FaultSites serves the seven sample sites on 127.0.0.1 as samples/server.py does, but a test can
tell it to answer a request target of a site in a chosen way, for a number of requests (then
normally again) or for good:

    with FaultSites() as sites:
        sites.fault("operator", "/tv/announce/1001.xl", Empty(), times=2)
        sites.fault("axnscifi", spti_day_target(date), Status(503))
        ... run tvsched with sites.urls ...
        sites.requests()      # [Request(site, target, host), ...] in the order they came

Faults of one target are used in the order they were given; each request takes the first one
that has requests left. A target that ends in "*" stands for every target that begins with what
comes before it, after the targets named whole. Every request is recorded with its site, its
target as it arrived, its Host header, when it came and when its answer was written (`spans`),
and whatever came that was no request at all. FaultSites(delay=S) answers every request S
seconds late; Restart(S) takes a site away for S seconds, as a server that restarts. Trap (a TCP port that records connections) and RecordingProxy (an HTTP proxy that
records what reaches it and answers 502) show that nothing left for where it must not;
ClosedPort refuses connections and BlackHole lets none through (they time out). Python 3
standard library only."""

import collections
import datetime
import gzip
import http.client
import http.server
import os
import re
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__)))), "samples"))
import server as sample_server  # noqa: E402

Request = collections.namedtuple("Request", "site target host time")
Span = collections.namedtuple("Span", "site target start end status")


class Fault:
    """How one request is answered. `answer` gets the handler and the page the site would
    have given (bytes, and its status)."""

    def answer(self, handler, page, status):
        raise NotImplementedError


class Empty(Fault):
    """200 with an empty body."""

    def answer(self, handler, page, status):
        handler.send_page(200, b"")


class Transform(Fault):
    """The page changed by a function of its bytes, served normally."""

    def __init__(self, change):
        self.change = change

    def answer(self, handler, page, status):
        handler.send_page(status, self.change(page))


class Cut(Fault):
    """Headers for the whole page, its body up to `at` (a count of bytes, or the bytes before
    which it stops), then the connection is closed."""

    def __init__(self, at):
        self.at = at

    def answer(self, handler, page, status):
        at = page.index(self.at) if isinstance(self.at, bytes) else self.at
        handler.send_head(status, len(page))
        handler.wfile.write(page[:at])
        handler.wfile.flush()
        handler.close_connection = True
        handler.connection.shutdown(socket.SHUT_RDWR)


class Stall(Fault):
    """Nothing at all (after=None), or the headers and the first `after` bytes of the body, then
    no byte for `seconds` (or until the server stops), then the connection is closed."""

    def __init__(self, after=None, seconds=30):
        self.after = after
        self.seconds = seconds

    def answer(self, handler, page, status):
        if self.after is not None:
            handler.send_head(status, len(page))
            handler.wfile.write(page[:self.after])
            handler.wfile.flush()
        handler.app.stopping.wait(self.seconds)
        handler.close_connection = True


class Trickle(Fault):
    """Headers for the whole page, then one byte of it every `interval` seconds, for as long as
    the client listens."""

    def __init__(self, interval=0.5):
        self.interval = interval

    def answer(self, handler, page, status):
        handler.send_head(status, len(page) + 1)  # one byte more than ever comes
        handler.close_connection = True
        for i in range(len(page)):
            if handler.app.stopping.wait(self.interval):
                return
            try:
                handler.wfile.write(page[i:i + 1])
                handler.wfile.flush()
            except OSError:
                return


class Endless(Fault):
    """The page up to `before`, then `filler` over and over, as fast as the client takes it,
    for as long as it listens (no length given: the body would end with the connection)."""

    def __init__(self, before=b"</body>", filler=b"x" * 65536):
        self.before = before
        self.filler = filler

    def answer(self, handler, page, status):
        handler.send_response(status)
        handler.send_header("Content-Type", "text/html; charset=utf-8")
        handler.end_headers()
        handler.close_connection = True
        handler.wfile.write(page[:page.index(self.before)])
        while not handler.app.stopping.is_set():
            handler.wfile.write(self.filler)


class Status(Fault):
    """The given status with a body (the page itself unless another body is given), and
    `headers`."""

    def __init__(self, code, body=None, headers=()):
        self.code = code
        self.body = body
        self.headers = headers

    def answer(self, handler, page, status):
        handler.send_page(self.code, page if self.body is None else self.body, self.headers)


class Validated(Fault):
    """The page with an ETag; a request that names that ETag in If-None-Match gets a 304
    without a body. `unchanged` counts the 304s."""

    def __init__(self, etag='"v1"'):
        self.etag = etag
        self.unchanged = 0

    def answer(self, handler, page, status):
        if handler.headers.get("If-None-Match") == self.etag:
            self.unchanged += 1
            handler.send_response(304)
            handler.send_header("ETag", self.etag)
            handler.end_headers()
            return
        handler.send_page(status, page, [("ETag", self.etag)])


class Redirect(Fault):
    """302 to `location` (None: to the request's own target), with a body that must never be
    read."""

    BODY = b"<p>the body of a redirect</p>"

    def __init__(self, location=None):
        self.location = location

    def answer(self, handler, page, status):
        location = self.location if self.location is not None else handler.path
        handler.send_page(302, self.BODY, [("Location", location)])


class HeaderDrip(Fault):
    """The status line, then one header line every `interval` seconds, for as long as the
    client listens: the headers never end."""

    def __init__(self, interval=0.5):
        self.interval = interval

    def answer(self, handler, page, status):
        handler.wfile.write(b"HTTP/1.1 200 OK\r\n")
        handler.wfile.flush()
        handler.close_connection = True
        for i in range(100000):
            if handler.app.stopping.wait(self.interval):
                return
            try:
                handler.wfile.write(b"X-Drip-%d: x\r\n" % i)
                handler.wfile.flush()
            except OSError:
                return


class WholeThenSilent(Fault):
    """The whole page with its length, then the connection stays open, silent, for `seconds`."""

    def __init__(self, seconds=30):
        self.seconds = seconds

    def answer(self, handler, page, status):
        handler.send_page(status, page)
        handler.wfile.flush()
        handler.app.stopping.wait(self.seconds)
        handler.close_connection = True


class Gzip(Fault):
    """The page gzipped, with Content-Encoding: gzip (whether or not the client asked)."""

    def answer(self, handler, page, status):
        handler.send_page(status, gzip.compress(page), [("Content-Encoding", "gzip")])


class GzipBomb(Fault):
    """The page with `megabytes` MB of text put before its end, gzipped, with Content-Encoding:
    gzip: a few hundred KB on the wire that unpack to the whole."""

    def __init__(self, megabytes):
        self.megabytes = megabytes
        self._made = {}

    def answer(self, handler, page, status):
        if page not in self._made:
            at = page.index(b"</body>")
            self._made[page] = gzip.compress(
                page[:at] + b"<p>" + b"x" * (self.megabytes << 20) + b"</p>" + page[at:], 1)
        handler.send_page(status, self._made[page], [("Content-Encoding", "gzip")])


class InCharset(Fault):
    """The page in another character set, declared in the Content-Type header
    (`where`="header") or in its meta charset (`where`="meta"), with the other declaration
    taken out."""

    def __init__(self, charset, where):
        self.charset = charset
        self.where = where

    def answer(self, handler, page, status):
        text = page.decode("utf-8")
        meta = '<meta charset="utf-8">'
        if meta not in text:
            raise ValueError("the page has no meta charset")
        text = text.replace(meta, '<meta charset="%s">' % self.charset if self.where == "meta"
                            else "")
        body = text.encode(self.charset)
        handler.send_response(status)
        handler.send_header("Content-Type", "text/html; charset=%s" % self.charset
                            if self.where == "header" else "text/html")
        handler.send_header("Content-Length", str(len(body)))
        handler.end_headers()
        handler.wfile.write(body)


class Normal(Fault):
    """The page, as the site gives it."""

    def answer(self, handler, page, status):
        handler.send_page(status, page)


class Hold(Fault):
    """Waits until the test releases it (or the server stops), then answers as `then` does
    (with the page, unless told otherwise)."""

    def __init__(self, then=None):
        self.then = then or Normal()
        self.arrived = threading.Event()
        self.released = threading.Event()

    def answer(self, handler, page, status):
        self.arrived.set()
        while not self.released.wait(0.05):
            if handler.app.stopping.is_set():
                return
        self.then.answer(handler, page, status)


class Restart(Fault):
    """The page, as the site gives it; then the site goes away for `seconds`, as a server that
    restarts: its connections are closed and its port refuses every connection until it is back.
    FaultSites.restarts() says when it was away."""

    def __init__(self, seconds):
        self.seconds = seconds

    def answer(self, handler, page, status):
        handler.app.restart(handler.site, self.seconds, handler.connection)
        handler.send_page(status, page)
        handler.wfile.flush()
        handler.close_connection = True


class NotFound(Fault):
    """The sample sites' own 404 page, which no reader takes anything from: what a page that
    never came gives."""

    def answer(self, handler, page, status):
        handler.send_page(404, sample_server.NOT_FOUND.encode("utf-8"))


# Page changes for Transform.

def insert_before(marker, data):
    """Puts `data` (bytes) before the first `marker` (bytes) of the page."""
    def change(page):
        at = page.index(marker)
        return page[:at] + data + page[at:]
    return change


def replace(old, new, count=-1):
    def change(page):
        if old not in page:
            raise ValueError("%r is not in the page" % old)
        return page.replace(old, new, count)
    return change


# The channel list with Наше кино (3415) alone.
ONLY_3415 = Transform(lambda page: re.sub(
    rb'<option value="(?!3415")[0-9]+">[^<]*</option>\n', b"", page))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SampleSite/1.0"
    disable_nagle_algorithm = True  # headers and body go out at once, not an ACK apart
    site = None
    app = None

    def log_message(self, format, *args):
        pass

    def setup(self):
        super().setup()
        self.app.connected(self.site, self.connection, True)

    def finish(self):
        self.app.connected(self.site, self.connection, False)
        super().finish()

    def do_GET(self):
        start = time.monotonic()
        self.app.record(Request(self.site, self.path, self.headers.get("Host"), start))
        if self.app.delay:
            self.app.stopping.wait(self.app.delay)
        self.answered = None
        try:
            self.answer()
        finally:
            self.app.record_span(Span(self.site, self.path, start, time.monotonic(),
                                      self.answered))

    def send_response(self, code, message=None):
        self.answered = code
        super().send_response(code, message)

    def answer(self):
        host = self.headers.get("Host") or "%s:%d" % self.server.server_address[:2]
        try:
            text = self.app.sample.page(self.site, self.path, "http://" + host)
        except Exception:
            text = None
        status, page = (200, text) if text is not None else (404, sample_server.NOT_FOUND)
        page = page.encode("utf-8")
        fault = self.app.take_fault(self.site, self.path)
        try:
            if fault is None:
                self.send_page(status, page)
            else:
                fault.answer(self, page, status)
        except OSError:
            self.close_connection = True

    def send_error(self, code, message=None, explain=None):
        # Only what is not a request at all gets here: every path has a page, or a 404 page.
        self.app.record_garbage(self.site, self.raw_requestline)
        super().send_error(code, message, explain)

    def send_head(self, status, length, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(length))
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()

    def send_page(self, status, body, headers=()):
        self.send_head(status, len(body), headers)
        self.wfile.write(body)


class QuietServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        pass


def self_signed_certificate():
    """A certificate for 127.0.0.1 that nothing trusts, and its key: (cert path, key path)."""
    global _CERTIFICATE
    if _CERTIFICATE is None:
        directory = tempfile.mkdtemp(prefix="tvsched-tls-")
        cert, key = os.path.join(directory, "cert.pem"), os.path.join(directory, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _CERTIFICATE = (cert, key)
    return _CERTIFICATE


_CERTIFICATE = None


class FaultSites:
    """The seven sample sites on 127.0.0.1, with faults on chosen targets; the sites named in
    `tls` speak https with a self-signed certificate."""

    def __init__(self, tls=(), delay=0):
        self.tls = set(tls)
        self.delay = delay
        self._spans = []
        self.sample = sample_server.SampleServers()
        self.stopping = threading.Event()
        self._lock = threading.Lock()
        self._faults = {}  # (site, target) -> [[fault, requests left or None], ...]
        self._requests = []
        self._garbage = []
        self._servers = {}  # site -> its server
        self._connections = {}  # site -> the connections open to it
        self._restarts = []
        self.urls = {}    # variable name -> base address, for the environment of a run
        self.hosts = {}   # site -> "127.0.0.1:PORT"

    def _serve(self, site, port=0):
        handler = type("FaultHandler_" + site, (Handler,), {"site": site, "app": self})
        server = QuietServer(("127.0.0.1", port), handler)
        if site in self.tls:
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(*self_signed_certificate())
            server.socket = context.wrap_socket(server.socket, server_side=True)
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        self._servers[site] = server
        return server

    def __enter__(self):
        for site, variable in sample_server.SITES:
            server = self._serve(site)
            scheme = "https" if site in self.tls else "http"
            self.hosts[site] = "127.0.0.1:%d" % server.server_address[1]
            self.urls[variable] = scheme + "://" + self.hosts[site]
        return self

    def __exit__(self, *exc):
        self.stopping.set()
        with self._lock:
            servers = list(self._servers.values())
        for server in servers:
            server.shutdown()
            server.server_close()

    def connected(self, site, connection, open_now):
        with self._lock:
            connections = self._connections.setdefault(site, set())
            if open_now:
                connections.add(connection)
            else:
                connections.discard(connection)

    def restart(self, site, seconds, keep):
        """Takes the site away for `seconds`: its port refuses connections at once, and its
        connections but `keep` (the one whose answer is to go out still) are closed."""
        with self._lock:
            server = self._servers[site]
            connections = [c for c in self._connections.get(site, ()) if c is not keep]
        port = server.server_address[1]
        server.shutdown()
        server.server_close()
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        went = time.monotonic()

        def back():
            if self.stopping.wait(seconds):
                return
            with self._lock:
                self._restarts.append((site, went, time.monotonic()))
                self._serve(site, port)
        threading.Thread(target=back, daemon=True).start()

    def restarts(self):
        """[(site, when it went, when it was back)] of the restarts that have ended."""
        with self._lock:
            return list(self._restarts)

    def fault(self, site, target, fault, times=None):
        """Answers `target` of `site` with `fault`, for `times` requests or for good (None)."""
        with self._lock:
            self._faults.setdefault((site, target), []).append([fault, times])
        return fault

    def take_fault(self, site, target):
        with self._lock:
            prefixes = [entries for (where, named), entries in self._faults.items()
                        if where == site and named.endswith("*") and
                        target.startswith(named[:-1])]
            for entries in [self._faults.get((site, target), [])] + prefixes:
                for entry in entries:
                    fault, left = entry
                    if left is None:
                        return fault
                    if left > 0:
                        entry[1] = left - 1
                        return fault
        return None

    def record_span(self, span):
        with self._lock:
            self._spans.append(span)

    def spans(self):
        """[Span(site, target, start, end, status)] of the requests answered, in the order
        their answers ended; the status is None when none was sent."""
        with self._lock:
            return list(self._spans)

    def record(self, request):
        with self._lock:
            self._requests.append(request)

    def requests(self):
        with self._lock:
            return list(self._requests)

    def record_garbage(self, site, line):
        with self._lock:
            self._garbage.append((site, line))

    def garbage(self):
        """What came to the sites that was no request: [(site, first line)]."""
        with self._lock:
            return list(self._garbage)

    def count(self, site, target):
        return sum(1 for r in self.requests() if (r.site, r.target) == (site, target))

    def base(self, site):
        return "http://" + self.hosts[site]


# Request targets of the sample sites, as tvsched writes them for a date.

def schedule_target(channel, date):
    return "/tv/lite.xl?channel=%s&day=%s" % (channel, urllib.parse.quote(
        "%02u.%2u.%u" % (date.day, date.month, date.year)))


def spti_day_target(date):
    return "/shows/schedule/ajax/%s/1" % urllib.parse.quote(
        "%02u/%2u/%u" % (date.month, date.day, date.year))


def universal_day_target(date):
    return "/schedule/%s" % urllib.parse.quote(
        "year/%u/month/%2u/day/%u" % (date.year, date.month, date.day))


def hallmark_day_target(date):
    return "/listings_by_day.aspx?Day=%s" % urllib.parse.quote(
        "%2u-%s-%u" % (date.day, sample_server.MONTHS_EN[date.month - 1], date.year))


def firstch_day_target(date):
    return "/owa/win/one_wap.shed?inzone=0&p_date=%s" % urllib.parse.quote(
        "%u.%2u.%u" % (date.day, date.month, date.year))


class Trap:
    """A TCP port on 127.0.0.1 that accepts connections, records them and closes them."""

    def __init__(self):
        self._socket = socket.socket()
        self._socket.bind(("127.0.0.1", 0))
        self._socket.listen(16)
        self._socket.settimeout(0.05)
        self.port = self._socket.getsockname()[1]
        self.connections = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._accept, daemon=True)

    def _accept(self):
        while not self._stop.is_set():
            try:
                connection, _ = self._socket.accept()
            except socket.timeout:
                continue
            except OSError:
                return
            self.connections += 1
            connection.close()

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *exc):
        self._stop.set()
        self._thread.join()
        self._socket.close()


class ClosedPort:
    """A port on 127.0.0.1 that nothing listens on: every connection is refused."""

    def __init__(self):
        self._socket = socket.socket()
        self._socket.bind(("127.0.0.1", 0))  # bound, not listening: the port stays ours
        self.url = "http://127.0.0.1:%d" % self._socket.getsockname()[1]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._socket.close()


class BlackHole:
    """A port on 127.0.0.1 that lets no connection through: its backlog is full and never
    drained, so that a connection attempt waits until its own timeout."""

    def __init__(self):
        self._socket = socket.socket()
        self._socket.bind(("127.0.0.1", 0))
        self._socket.listen(0)
        self._filler = socket.create_connection(self._socket.getsockname())
        self.url = "http://127.0.0.1:%d" % self._socket.getsockname()[1]

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self._filler.close()
        self._socket.close()


class LoopbackProxy:
    """A proxy served on 127.0.0.1 by `handler`, from entering to leaving the `with`."""

    def __init__(self, handler):
        self._server = QuietServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d" % self._server.server_address[1]

    def __enter__(self):
        threading.Thread(target=self._server.serve_forever, args=(0.05,), daemon=True).start()
        return self

    def __exit__(self, *exc):
        self._server.shutdown()
        self._server.server_close()


class RecordingProxy(LoopbackProxy):
    """An HTTP proxy on 127.0.0.1 that forwards nothing: it records the request line of every
    request that reaches it and answers 502."""

    def __init__(self):
        proxy = self
        self.requests = []

        class ProxyHandler(http.server.BaseHTTPRequestHandler):
            def log_message(self, format, *args):
                pass

            def answer(self):
                proxy.requests.append(self.requestline)
                self.send_response(502)
                self.send_header("Content-Length", "0")
                self.end_headers()

            do_GET = do_HEAD = do_POST = do_CONNECT = answer

        super().__init__(ProxyHandler)


class AnsweringProxy(LoopbackProxy):
    """An HTTP proxy on 127.0.0.1 for sites reached by name: a request for one of `sites`
    (host name -> "127.0.0.1:PORT") is passed on there and its answer passed back, redirects
    and all; any other gets `status` (502, or 407 to ask for a login). Records request lines."""

    def __init__(self, sites=None, status=502):
        proxy = self
        self.requests = []

        class ProxyHandler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, format, *args):
                pass

            def do_GET(self):
                proxy.requests.append(self.requestline)
                split = urllib.parse.urlsplit(self.path)
                target = (sites or {}).get(split.hostname)
                if target is None:
                    body = b"<p>proxy says %d</p>" % status
                    self.send_response(status)
                    if status == 407:
                        self.send_header("Proxy-Authenticate", 'Basic realm="proxy"')
                    self.send_header("Content-Length", str(len(body)))
                    self.end_headers()
                    self.wfile.write(body)
                    return
                connection = http.client.HTTPConnection(target, timeout=30)
                path = split.path + ("?" + split.query if split.query else "")
                connection.request("GET", path, headers={"Host": target})
                answer = connection.getresponse()
                body = answer.read()
                self.send_response(answer.status)
                for name, value in answer.getheaders():
                    if name.lower() not in ("content-length", "connection", "transfer-encoding"):
                        self.send_header(name, value)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                connection.close()

        super().__init__(ProxyHandler)


def day(today, index):
    """The date of day `index` of a run whose today is `today` ("YYYY-MM-DD ...")."""
    return datetime.date.fromisoformat(today[:10]) + datetime.timedelta(days=index)
